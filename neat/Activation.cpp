// Running a genotype as a network in place.
#include <algorithm>
#include <vector>

#include "uNeatClasses.h"

void TGenotype::PreparePhenotype() {
  InputNodes.Clear();
  OutputNodes.Clear();
  // Both ends of every link are looked up: in the IDs alone, in the list's
  // order, a genotype of thousands of links finds them several times faster
  // than through the list's key of each node.
  std::vector<std::uint32_t> ids;
  ids.reserve(static_cast<std::size_t>(NodeList.Count()));
  for (TNode* node : NodeList) {
    node->IncomingConnects.Clear();
    if (node->IsInput) InputNodes.Add(node);
    if (node->IsOutput) OutputNodes.Add(node);
    ids.push_back(static_cast<std::uint32_t>(node->ID));
  }
  const auto findNode = [&](std::int32_t id) -> TNode* {
    if (!NodeList.Sorted() || ids.empty()) return FindNode(id);
    // The list orders its keys as unsigned numbers. Halving without a
    // branch: the links' ends come in no order a predictor could follow.
    const auto key = static_cast<std::uint32_t>(id);
    std::size_t first = 0;
    for (std::size_t count = ids.size(); count > 1;) {
      const std::size_t half = count / 2;
      first = ids[first + half] <= key ? first + half : first;
      count -= half;
    }
    return ids[first] == key ? NodeList.Items()[first] : nullptr;
  };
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

void TGenotype::Iterate(int iterationCount) {
  TNEATPopulation& population = Population();
  int count = iterationCount;
  bool relaxation = false;
  if (iterationCount == -1) {
    const int setting = population.ActivationIterations;
    if (setting == 0) {
      count = MaxNodeDepth - 1;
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
