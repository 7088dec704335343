/*
 * Builds random but repeatable networks from a seed and a shape, and copies the state a drawing
 * leaves in a network so that two such states can be compared and their differences printed. All
 * random choices come from one generator in a fixed sequence, so a draw that is added, dropped or
 * moved changes everything chosen after it for the same seed. Nodes are made before the links that
 * name them, and the network is prepared last. Two states can be compared index by index when
 * their networks have the same nodes and links in the same order.
 */
#include "uRandomImageGenotype.h"

#include <random>
#include <sstream>

std::unique_ptr<TGenotype> RandomImageGenotype(TNEATPopulation& population, std::uint32_t seed,
                                               const TRandomNetworkShape& shape) {
  std::mt19937 random(seed);
  auto uniform = [&](double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random);
  };
  // Uses up a draw even for a probability of 0, so changing a chance does not by itself shift the
  // draws that follow.
  auto chance = [&](double probability) { return uniform(0, 1) < probability; };
  // Gives 0 to count - 1. The count must be at least 1, as the distribution is undefined for an
  // empty range.
  auto pick = [&](int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); };

  auto genotype = std::make_unique<TGenotype>(&population);
  const int nodeCount = shape.InputCount + 1 + shape.HiddenCount;
  // With 4 inputs and 3 hidden nodes there are 8 nodes: 0 to 3 are inputs, 4 is the output and 5
  // to 7 are hidden.
  for (int id = 0; id < nodeCount; ++id) {
    genotype->AddNode(id);
    TNode* node = genotype->FindNode(id);
    node->IsInput = id < shape.InputCount;
    node->IsOutput = id == shape.InputCount;
    node->TransferFunction = (*TransferFunctionList)[pick(TransferFunctionList->Count())];
  }
  int innovation = 0;
  auto addLink = [&](int tail, int head) {
    TConnect* connect = CacheHandler.GetConnect(genotype.get());
    connect->TailNodeID = tail;
    connect->HeadNodeID = head;
    connect->InnovationID = innovation++;
    connect->Weight = uniform(-shape.MaxWeight, shape.MaxWeight);
    connect->Enabled = !chance(shape.DisabledChance);
    // pick starts at 0, so adding 1 gives delays from 1 up to and including MaxDelay.
    if (chance(shape.DelayChance)) connect->SetDelay(1 + pick(TConnect::MaxDelay));
    genotype->ConnectList.Add(connect);
  };
  for (int i = 0; i < shape.LinkCount; ++i)
    addLink(pick(nodeCount), shape.InputCount + pick(nodeCount - shape.InputCount));
  // Comes on top of the random links, which may already have joined a node to itself.
  for (int id = shape.InputCount; id < nodeCount; ++id)
    if (chance(shape.SelfLinkChance)) addLink(id, id);

  const int allNodes = nodeCount + shape.BlockFreeNodes;
  // All of these nodes are added before their links, since a link may start at a node later in the
  // row.
  for (int id = nodeCount; id < allNodes; ++id) {
    genotype->AddNode(id);
    genotype->FindNode(id)->TransferFunction =
        (*TransferFunctionList)[pick(TransferFunctionList->Count())];
  }
  for (int id = nodeCount; id < allNodes; ++id) {
    const int tails = static_cast<int>(shape.BlockFreeTails.size());
    for (int i = 0; i < 2; ++i) {
      // Numbers below tails choose a listed tail, the rest a block-free node. With nodeCount 8,
      // two listed tails and two block-free nodes, 0 and 1 take the list's entries, and 2 and 3
      // become nodes 8 and 9.
      const int tail = pick(tails + shape.BlockFreeNodes);
      addLink(tail < tails ? shape.BlockFreeTails[static_cast<std::size_t>(tail)]
                           : nodeCount + tail - tails,
              id);
    }
    if (chance(shape.SelfLinkChance)) addLink(id, id);
    // Ends at the output or an ordinary hidden node, so the block-free nodes affect the rest
    // without reading from it.
    addLink(id, shape.InputCount + pick(nodeCount - shape.InputCount));
  }

  // Only ever raises the counters, so numbers the population hands out later do not collide with
  // those used here, even after a smaller network.
  population.NextNodeID = std::max(population.NextNodeID, allNodes);
  population.NextInnovation = std::max(population.NextInnovation, innovation);
  genotype->MaxNodeDepth = 1 + pick(4);
  genotype->PreparePhenotype();
  return genotype;
}

TActivationState ActivationStateOf(const TGenotype& genotype) {
  TActivationState state;
  state.InputCursor = genotype.InputCursor;
  for (const TNode* node : genotype.NodeList) {
    state.Values.push_back(node->Value);
    state.OldValues.push_back(node->OldValue);
    state.BiasFlags.push_back(node->IsBias);
  }
  for (const TConnect* connect : genotype.ConnectList)
    state.DelayBuffers.insert(state.DelayBuffers.end(), connect->DelayBuffer.begin(),
                              connect->DelayBuffer.end());
  return state;
}

std::string DescribeDifference(const TActivationState& expected, const TActivationState& actual) {
  std::ostringstream text;
  // With 17 significant digits two different doubles never print alike.
  text.precision(17);
  if (expected.InputCursor != actual.InputCursor)
    text << "InputCursor " << expected.InputCursor << " vs " << actual.InputCursor << "; ";
  // Stops at the shorter list, so states of different size can be described without reading past
  // an end.
  for (std::size_t i = 0; i < expected.Values.size() && i < actual.Values.size(); ++i) {
    if (expected.Values[i] != actual.Values[i] || expected.OldValues[i] != actual.OldValues[i] ||
        expected.BiasFlags[i] != actual.BiasFlags[i])
      text << "node #" << i << ": " << expected.Values[i] << "/" << expected.OldValues[i] << " vs "
           << actual.Values[i] << "/" << actual.OldValues[i] << "; ";
  }
  if (expected.DelayBuffers != actual.DelayBuffers) text << "delay lines differ";
  return text.str();
}
