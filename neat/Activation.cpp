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
  SinglePass = NEATPopulation && NEATPopulation->ActivationOrder == aoDepth && OrderByDepth();
  PhenotypePrepared = true;
}

bool TGenotype::OrderByDepth() {
  // Kahn's order: a node is ready once every node that feeds it is placed;
  // of the ready nodes the one nearest the inputs (lowest YPos, then ID)
  // goes next. A self-link, a link with a delay or a node never ready is a
  // cycle, which a single pass would not compute. Nodes are known by their
  // place in NodeList.
  const std::vector<TNode*>& nodes = NodeList.Items();
  const std::size_t count = nodes.size();
  std::vector<bool> placed(count);
  std::vector<std::size_t> tails;
  std::vector<std::size_t> firstTail(count + 1);
  std::vector<TNode*> order;
  order.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    firstTail[i] = tails.size();
    const TNode* node = nodes[i];
    if (node->IsInput) {
      placed[i] = true;
      order.push_back(nodes[i]);
      continue;
    }
    for (const TConnect* connect : node->IncomingConnects) {
      if (connect->Delay != 0 || connect->TailNode == node) return false;
      int tail = 0;
      NodeList.Find(connect->TailNode->ID, tail);
      tails.push_back(static_cast<std::size_t>(tail));
    }
  }
  firstTail[count] = tails.size();
  auto ready = [&](std::size_t i) {
    for (std::size_t t = firstTail[i]; t < firstTail[i + 1]; ++t)
      if (!placed[tails[t]]) return false;
    return true;
  };
  while (order.size() < count) {
    std::size_t next = count;
    for (std::size_t i = 0; i < count; ++i)
      if (!placed[i] && (next == count || nodes[i]->YPos < nodes[next]->YPos) && ready(i)) next = i;
    if (next == count) return false;
    placed[next] = true;
    order.push_back(nodes[next]);
  }
  NodeEvaluationList.Items() = std::move(order);
  return true;
}

// Input values are left as they are; only the input cursor goes back to the start.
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
    if (SinglePass) {
      count = 1;
    } else if (setting == 0) {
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
