// Running a genotype as a network in place.
#include <algorithm>

#include "uNeatClasses.h"

void TGenotype::PreparePhenotype() {
  InputNodes.Clear();
  OutputNodes.Clear();
  for (TNode* node : NodeList) {
    node->IncomingConnects.Clear();
    if (node->IsInput) InputNodes.Add(node);
    if (node->IsOutput) OutputNodes.Add(node);
  }
  for (TConnect* connect : ConnectList) {
    if (!connect->Enabled) continue;
    connect->TailNode = FindNode(connect->TailNodeID);
    TNode* head = FindNode(connect->HeadNodeID);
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
