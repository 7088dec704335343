/*
 * Builds the benchmark networks on one shared population. The restart network comes first, growth
 * adds nodes and links to it, and a fixture is read from XML instead. The seeded overloads seed
 * the global generator just before building, so adding or moving a random draw changes the network
 * that a seed gives.
 */
#include "uBenchNetworks.h"

#include <algorithm>
#include <string>

#include "uImageProgram.h"
#include "uNEATRandom.h"
#include "uNEATToXML.h"
#include "uTransferFunctionClasses.h"
#include "uXmlDocument.h"

std::unique_ptr<TGenotype> RestartNetwork(TNEATPopulation& population, int inputs,
                                          TBenchTransferFunctions transferFunctions) {
  auto genotype = std::make_unique<TGenotype>(&population);
  genotype->BuildInitialNetwork(inputs, 1);
  if (transferFunctions == btRandom)
    for (TNode* node : genotype->NodeList) node->SetRandomTransferFunction();
  // Raised but never lowered: a shared population may already be past these counts from an earlier
  // genotype.
  population.NextNodeID = std::max(population.NextNodeID, genotype->NodeList.Count());
  population.NextInnovation = std::max(population.NextInnovation, genotype->ConnectList.Count());
  TConnect* split = genotype->ConnectList[0];
  const int hidden = genotype->AddNode(-1);
  genotype->FindNode(hidden)->YPos = 50;
  genotype->AddConnect(split->TailNodeID, hidden, 1.0);
  genotype->AddConnect(hidden, split->HeadNodeID, split->Weight);
  // The split link stays in the list, only disabled, so it still counts towards the link total
  // GrowNetwork compares with.
  split->Enabled = false;
  // Inputs take the IDs from 0, so the ID equal to their number is the output: with 4 inputs, node
  // 4.
  for (const int id : {inputs, hidden}) genotype->AddConnect(id, id, population.GetRandomWeight());
  genotype->MaxNodeDepth = 3;
  genotype->PreparePhenotype();
  return genotype;
}

void GrowNetwork(TGenotype& genotype, TNEATPopulation& population, const TNetworkGrowth& growth) {
  // The restart's own hidden node counts too: for 15 nodes from YPos 20 the loop adds 14, at 20,
  // 30 and so on to 150.
  for (double yPos = growth.FirstYPos; genotype.GetHiddenNodeCount() < growth.HiddenNodes;
       yPos += 10.0)
    genotype.FindNode(genotype.AddNode(-1))->YPos = yPos;
  // A refused pair is drawn again, so Links must not exceed the pairs available or the loop never
  // ends. Tail and head may be the same node.
  while (genotype.ConnectList.Count() < growth.Links) {
    const TNode* tail = genotype.NodeList[Random(genotype.NodeList.Count())];
    const TNode* head = genotype.NodeList[Random(genotype.NodeList.Count())];
    if (!head->IsInput && !genotype.ConnectExists(tail->ID, head->ID))
      genotype.AddConnect(tail->ID, head->ID, growth.WeightScale * population.GetRandomWeight());
  }
  genotype.PreparePhenotype();
}

TImagePopulation& BenchPopulation() {
  static TImagePopulation population;
  return population;
}

const TNoise& BenchNoise() {
  static const TNoise noise(ImageNoiseSeed);
  return noise;
}

std::unique_ptr<TGenotype> RestartNetwork(int inputs, std::uint32_t seed) {
  RegisterAllTransferFunctions();
  RandomGenerator.SetSeed(seed);
  TNEATPopulation& population = BenchPopulation();
  // Each genotype numbers its own links.
  population.ClearInnovations();
  return RestartNetwork(population, inputs, btRandom);
}

std::unique_ptr<TGenotype> LargeNetwork(int inputs, std::uint32_t seed) {
  auto genotype = RestartNetwork(inputs, seed);
  GrowNetwork(*genotype, BenchPopulation(),
              {.HiddenNodes = 15, .FirstYPos = 20, .Links = 40, .WeightScale = 3});
  return genotype;
}

std::unique_ptr<TGenotype> FixtureNetwork(const char* name) {
  RegisterAllTransferFunctions();
  TXmlDocument document;
  document.LoadFromFile(std::string(VISARO_BENCH_DATA) + "/" + name);
  auto genotype = std::make_unique<TGenotype>(&BenchPopulation());
  XMLToGenotype(*genotype, document.Root());
  return genotype;
}
