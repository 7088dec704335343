// Crossover, identity and relatedness: comparing and combining two genotypes
// by their historical markings (node IDs and innovation numbers).
#include <cstdlib>

#include "uNEATRandom.h"
#include "uNeatClasses.h"

namespace {

constexpr double FatherGeneChance = 0.5;
constexpr double AverageWeightChance = 0.4;
constexpr double ReenableChance = 0.25;
constexpr long double DelayDifferenceFactor = 0.75L;
constexpr long double FunctionMismatchFactor = 0.75L;

}  // namespace

// Builds the child in this genotype, which must hold no genes yet, as CopyTo demands. The mother's
// genes form the frame: those only the father has are dropped, and those both have may take his
// values.
void TGenotype::Crossover(const TGenotype* mother, const TGenotype* father) {
  NEATAssert(mother != nullptr, "Mother must be set!", NEATUnitName);
  NEATAssert(father != nullptr, "Father must be set!", NEATUnitName);
  mother->CopyTo(*this);

  // Inputs keep the mother's transfer functions, and every node keeps its
  // layer, so the child's structure stays the mother's.
  for (const TNode* fatherNode : father->NodeList) {
    if (fatherNode->IsInput) continue;
    TNode* node = FindNode(fatherNode->ID);
    if (!node) continue;
    if (Random() > FatherGeneChance) {
      const double yPos = node->YPos;
      node->AssignFrom(*fatherNode);
      // AssignFrom also copied the father's owner pointer, so the node is handed back to the
      // child. Its ID, the list key, was equal anyway.
      node->Genotype = this;
      node->YPos = yPos;
    }
  }

  for (const TConnect* fatherConnect : father->ConnectList) {
    TConnect* connect = FindConnect(fatherConnect->InnovationID);
    if (!connect) continue;
    if (Random() > FatherGeneChance) {
      // Of the matching links about 50% stay the mother's, 20% get the mean weight (1.0 and 3.0
      // give 2.0) and 30% take all the father's values, Enabled and Delay included.
      if (Random() <= AverageWeightChance) {
        connect->Weight = (connect->Weight + fatherConnect->Weight) / 2;
      } else {
        connect->AssignFrom(*fatherConnect);
        connect->Genotype = this;
      }
    }
    // Applies to each matching link whichever branch ran, so one just copied as disabled from the
    // father may be switched on too.
    if (!connect->Enabled && Random() <= ReenableChance) connect->Enabled = true;
  }
}

// Compares genes position by position, with weights matched exactly. YPos and the node flags don't
// count.
bool TGenotype::IsIdentical(const TGenotype& other) const {
  if (NodeList.Count() != other.NodeList.Count() ||
      ConnectList.Count() != other.ConnectList.Count())
    return false;
  for (int i = 0; i < ConnectList.Count(); ++i) {
    const TConnect& mine = *ConnectList[i];
    const TConnect& theirs = *other.ConnectList[i];
    if (mine.InnovationID != theirs.InnovationID || mine.Delay != theirs.Delay ||
        mine.Enabled != theirs.Enabled || mine.Weight != theirs.Weight)
      return false;
  }
  for (int i = 0; i < NodeList.Count(); ++i) {
    const TNode& mine = *NodeList[i];
    const TNode& theirs = *other.NodeList[i];
    if (mine.ID != theirs.ID || mine.TransferFunction != theirs.TransferFunction) return false;
  }
  return true;
}

// Despite the name, a larger result means less related; two genotypes without differences give 0.
double TGenotype::CalculateRelatedness(const TGenotype& other) const {
  int missingNodes = 0;
  int functionMismatches = 0;
  for (const TNode* node : NodeList) {
    const TNode* otherNode = other.FindNode(node->ID);
    if (!otherNode)
      ++missingNodes;
    else if (otherNode->TransferFunction != node->TransferFunction)
      ++functionMismatches;
  }
  // Counts unmatched nodes on both sides: with 5 here, 1 of them missing there, and 6 there, 4
  // match, giving 1 + (6 - 4) = 3.
  const int disjointNodes =
      missingNodes + (other.NodeList.Count() - (NodeList.Count() - missingNodes));

  int matching = 0;
  int missingLinks = 0;
  double weightDifference = 0;
  int delayDifference = 0;
  for (const TConnect* connect : ConnectList) {
    const TConnect* otherConnect = other.FindConnect(connect->InnovationID);
    if (!otherConnect) {
      ++missingLinks;
      continue;
    }
    ++matching;
    weightDifference += std::abs(connect->Weight - otherConnect->Weight);
    delayDifference += std::abs(connect->Delay - otherConnect->Delay);
  }
  const int disjointLinks =
      missingLinks + (other.ConnectList.Count() - (ConnectList.Count() - missingLinks));
  const double meanWeightDifference = matching > 0 ? weightDifference / matching : 0;

  const long double firstTerms =
      static_cast<long double>(Population().WeightUnrelatednessFactor) * meanWeightDifference +
      disjointLinks + DelayDifferenceFactor * delayDifference +
      FunctionMismatchFactor * functionMismatches;
  // With a weight factor of 1, a mean weight difference of 0.5, 2 disjoint links, a delay
  // difference of 2, 1 function mismatch and 3 disjoint nodes: 0.5 + 2 + 1.5 + 0.75 + 3 = 7.75.
  return static_cast<double>(static_cast<long double>(static_cast<double>(firstTerms)) +
                             disjointNodes);
}
