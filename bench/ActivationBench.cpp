// One network evaluation as the renderer makes it: reset, feed, iterate, read.
#include <benchmark/benchmark.h>

#include <memory>

#include "uNEATRandom.h"
#include "uNeatClasses.h"

namespace {

class TBenchPopulation : public TNEATPopulation {
 public:
  TBenchPopulation() : TNEATPopulation(nullptr) {
    UseFitnessMonitor = false;
    ActivationIterations = 4;
  }
};

// The main window's restart: the initial network, one split, self-links on
// every non-input node.
std::unique_ptr<TGenotype> SmallNetwork(TBenchPopulation& population, int inputs) {
  auto genotype = std::make_unique<TGenotype>(&population);
  genotype->BuildInitialNetwork(inputs, 1);
  population.NextNodeID = genotype->NodeList.Count();
  population.NextInnovation = genotype->ConnectList.Count();
  TConnect* split = genotype->ConnectList[0];
  split->Enabled = true;
  const int hidden = genotype->AddNode(-1);
  TNode* node = genotype->FindNode(hidden);
  node->YPos = 50;
  genotype->AddConnect(split->TailNodeID, hidden, 1.0);
  genotype->AddConnect(hidden, split->HeadNodeID, split->Weight);
  split->Enabled = false;
  for (const int id : {inputs, hidden}) genotype->AddConnect(id, id, population.GetRandomWeight());
  genotype->PreparePhenotype();
  return genotype;
}

// About 10 hidden nodes and 30 links, some of them recurrent.
std::unique_ptr<TGenotype> LargeNetwork(TBenchPopulation& population, int inputs) {
  auto genotype = SmallNetwork(population, inputs);
  for (int i = 0; i < 9; ++i) {
    const int hidden = genotype->AddNode(-1);
    genotype->FindNode(hidden)->YPos = 10.0 * (i + 1);
  }
  while (genotype->ConnectList.Count() < 30) {
    const TNode* tail = genotype->NodeList[Random(genotype->NodeList.Count())];
    const TNode* head = genotype->NodeList[Random(genotype->NodeList.Count())];
    if (!head->IsInput && !genotype->ConnectExists(tail->ID, head->ID))
      genotype->AddConnect(tail->ID, head->ID, population.GetRandomWeight());
  }
  genotype->PreparePhenotype();
  return genotype;
}

template <std::unique_ptr<TGenotype> (*Build)(TBenchPopulation&, int)>
void NetworkEvaluation(benchmark::State& state) {
  RandomGenerator.SetSeed(4711);
  TBenchPopulation population;
  const int inputs = static_cast<int>(state.range(0));
  auto genotype = Build(population, inputs);
  double sink = 0;
  for (auto _ : state) {
    genotype->ResetValues();
    for (int i = 0; i < inputs; ++i) genotype->AddInputValue(0.125 * i);
    genotype->Iterate(-1);
    sink += genotype->GetOutputValue(0);
  }
  benchmark::DoNotOptimize(sink);
  state.counters["evaluations/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["links"] = genotype->ConnectList.Count();
}

BENCHMARK(NetworkEvaluation<SmallNetwork>)->Name("NetworkEvaluation/Small")->Arg(4)->Arg(8);
BENCHMARK(NetworkEvaluation<LargeNetwork>)->Name("NetworkEvaluation/Large")->Arg(4)->Arg(8);

}  // namespace
