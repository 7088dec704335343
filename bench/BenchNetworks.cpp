/*
 * Builds repeatable networks for the benchmarks, all in one shared population, and supplies one
 * shared noise field. RestartNetwork seeds the global generator and LargeNetwork goes on drawing
 * from it, so adding or moving a random draw changes the networks and makes timings incomparable.
 */
#include "uBenchNetworks.h"

#include <algorithm>

#include "uNEATRandom.h"

namespace {

class TRenderBenchPopulation : public TNEATPopulation {
 public:
  TRenderBenchPopulation() : TNEATPopulation(nullptr) {
    UseFitnessMonitor = false;
    ActivationIterations = 4;
  }
};

}  // namespace

TNEATPopulation& BenchPopulation() {
  static TRenderBenchPopulation population;
  return population;
}

const TNoise& BenchNoise() {
  static const TNoise noise(1024);
  return noise;
}

std::unique_ptr<TGenotype> RestartNetwork(int inputs, std::uint32_t seed) {
  RegisterGaussianTransferFunction();
  RandomGenerator.SetSeed(seed);
  TNEATPopulation& population = BenchPopulation();
  // Each genotype numbers its own links.
  population.ClearInnovations();
  auto genotype = std::make_unique<TGenotype>(&population);
  genotype->BuildInitialNetwork(inputs, 1);
  for (TNode* node : genotype->NodeList) node->SetRandomTransferFunction();
  // Raised to at least the counts so far, never lowered, before more nodes and links are added.
  population.NextNodeID = std::max(population.NextNodeID, genotype->NodeList.Count());
  population.NextInnovation = std::max(population.NextInnovation, genotype->ConnectList.Count());
  // Splits the first link: a link of weight 1 leads into the new node, one with the old weight
  // leads out, and the original is disabled.
  TConnect* split = genotype->ConnectList[0];
  const int hidden = genotype->AddNode(-1);
  genotype->FindNode(hidden)->YPos = 50;
  genotype->AddConnect(split->TailNodeID, hidden, 1.0);
  genotype->AddConnect(hidden, split->HeadNodeID, split->Weight);
  split->Enabled = false;
  // Links from a node to itself make the network recurrent.
  for (const int id : {inputs, hidden}) genotype->AddConnect(id, id, population.GetRandomWeight());
  genotype->MaxNodeDepth = 3;
  genotype->PreparePhenotype();
  return genotype;
}

std::unique_ptr<TGenotype> LargeNetwork(int inputs, std::uint32_t seed) {
  auto genotype = RestartNetwork(inputs, seed);
  TNEATPopulation& population = BenchPopulation();
  while (genotype->GetHiddenNodeCount() < 15) {
    const int hidden = genotype->AddNode(-1);
    genotype->FindNode(hidden)->YPos = 10.0 * genotype->GetHiddenNodeCount();
  }
  // Pairs that end in an input or are already linked are drawn again, so the number of draws
  // varies with the seed.
  while (genotype->ConnectList.Count() < 40) {
    const TNode* tail = genotype->NodeList[Random(genotype->NodeList.Count())];
    const TNode* head = genotype->NodeList[Random(genotype->NodeList.Count())];
    if (!head->IsInput && !genotype->ConnectExists(tail->ID, head->ID))
      genotype->AddConnect(tail->ID, head->ID, 3.0 * population.GetRandomWeight());
  }
  // Needed again, as nodes and links were added after RestartNetwork prepared the genotype.
  genotype->PreparePhenotype();
  return genotype;
}

