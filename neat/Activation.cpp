// Running a genotype as a network in place.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "uNeatClasses.h"

namespace {

// The nodes of a genotype by ID, in an open-addressing table: both ends of
// every link are looked up, thousands of times in a large network, and a
// search of the sorted list costs a mispredicted branch per step.
class TNodesByID {
 public:
  explicit TNodesByID(const TNodeList& nodes) {
    std::size_t size = 16;
    while (size < 2 * static_cast<std::size_t>(nodes.Count())) size *= 2;
    FMask = size - 1;
    FTable.assign(size, nullptr);
    for (TNode* node : nodes) {
      std::size_t slot = SlotOf(node->ID);
      while (FTable[slot]) slot = (slot + 1) & FMask;
      FTable[slot] = node;
    }
  }
  // The first node of the list with ID, as FindNode finds it: a sorted list
  // holds each ID once, and an ID met twice stands further on its probe.
  TNode* Find(std::int32_t id) const {
    for (std::size_t slot = SlotOf(id); FTable[slot]; slot = (slot + 1) & FMask)
      if (FTable[slot]->ID == id) return FTable[slot];
    return nullptr;
  }

 private:
  std::vector<TNode*> FTable;
  std::size_t FMask = 0;

  std::size_t SlotOf(std::int32_t id) const {
    return (static_cast<std::uint32_t>(id) * 2654435761u >> 8) & FMask;
  }
};

}  // namespace

void TGenotype::PreparePhenotype() {
  InputNodes.Clear();
  OutputNodes.Clear();
  for (TNode* node : NodeList) {
    node->IncomingConnects.Clear();
    if (node->IsInput) InputNodes.Add(node);
    if (node->IsOutput) OutputNodes.Add(node);
  }
  const TNodesByID nodes(NodeList);
  const auto findNode = [&](std::int32_t id) { return nodes.Find(id); };
  for (TConnect* connect : ConnectList) {
    if (!connect->Enabled) continue;
    connect->TailNode = findNode(connect->TailNodeID);
    TNode* head = findNode(connect->HeadNodeID);
    // A link with a missing end is left out of the network.
    if (connect->TailNode && head) head->IncomingConnects.Add(connect);
  }
  NodeEvaluationList.Assign(NodeList);
  PhenotypePrepared = true;
}

void TGenotype::ResetValues() {
  InputCursor = 0;
  for (TNode* node : NodeList) {
    if (!node->IsInput) {
      node->Value = 0;
      node->OldValue = 0;
    }
  }
  for (TConnect* connect : ConnectList) connect->ClearDelayBuffer();
}

int TGenotype::PassesFromDepth() const {
  return std::min(MaxNodeDepth - 1, MaxActivationPasses);
}

void TGenotype::Iterate(int iterationCount) {
  TNEATPopulation& population = Population();
  int count = iterationCount;
  bool relaxation = false;
  if (iterationCount == -1) {
    const int setting = population.ActivationIterations;
    if (setting == 0) {
      count = PassesFromDepth();
    } else if (setting == -1) {
      count = 20;
      relaxation = true;
    } else {
      count = setting;
    }
  }
  NEATAssert(count >= 1, "At least 1 iteration is required!", NEATUnitName);
  NEATAssert(PhenotypePrepared, "The phenotype hasn't been prepared, can't iterate!", NEATUnitName);

  const bool fireEvents = population.GenotypeIterationEvent && population.OnGenotypeIteration;
  if (fireEvents) population.OnGenotypeIteration(population, *this, isPreIterations);
  for (int pass = 0; pass < count; ++pass) {
    for (TNode* node : NodeEvaluationList)
      if (!node->IsInput) node->SetValue(node->CalculateValue());
    if (relaxation && IsRelaxed()) break;
    if (fireEvents) population.OnGenotypeIteration(population, *this, isMidIterations);
    for (TNode* node : NodeEvaluationList)
      if (!node->IsInput) node->OldValue = node->Value;
  }
  if (fireEvents) population.OnGenotypeIteration(population, *this, isPostIterations);
}

bool TGenotype::IsRelaxed() const {
  for (const TNode* node : NodeList)
    if (node->OldValue != node->Value) return false;
  return true;
}
