// One network evaluation as the renderer makes it: reset, feed, iterate, read.
#include <benchmark/benchmark.h>

#include <memory>

#include "uBenchNetworks.h"
#include "uImagePopulation.h"
#include "uNEATRandom.h"

namespace {

// Gives the small network the signature that NetworkEvaluation expects of its Build argument.
std::unique_ptr<TGenotype> SmallNetwork(TNEATPopulation& population, int inputs) {
  return RestartNetwork(population, inputs, btInitial);
}

// About 10 hidden nodes and 30 links, some of them recurrent.
std::unique_ptr<TGenotype> LargeNetwork(TNEATPopulation& population, int inputs) {
  auto genotype = SmallNetwork(population, inputs);
  GrowNetwork(*genotype, population,
              {.HiddenNodes = 10, .FirstYPos = 10, .Links = 30, .WeightScale = 1});
  return genotype;
}

template <std::unique_ptr<TGenotype> (*Build)(TNEATPopulation&, int)>
void NetworkEvaluation(benchmark::State& state) {
  // Seeded before Build, so the random draws made while building repeat from run to run.
  RandomGenerator.SetSeed(4711);
  TImagePopulation population;
  const int inputs = static_cast<int>(state.range(0));
  auto genotype = Build(population, inputs);
  double sink = 0;
  // Building stays outside the timed loop. Four inputs receive 0, 0.125, 0.25 and 0.375, after a
  // reset that each round needs because the values are added anew.
  for (auto _ : state) {
    genotype->ResetValues();
    for (int i = 0; i < inputs; ++i) genotype->AddInputValue(0.125 * i);
    genotype->Iterate(-1);
    sink += genotype->GetOutputValue(0);
  }
  // Using the sum keeps the compiler from dropping the evaluations.
  benchmark::DoNotOptimize(sink);
  state.counters["evaluations/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["links"] = genotype->ConnectList.Count();
}

// The Arg values arrive as state.range(0), the number of inputs.
BENCHMARK(NetworkEvaluation<SmallNetwork>)->Name("NetworkEvaluation/Small")->Arg(4)->Arg(8);
BENCHMARK(NetworkEvaluation<LargeNetwork>)->Name("NetworkEvaluation/Large")->Arg(4)->Arg(8);

}  // namespace
