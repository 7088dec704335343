// Crossover, identity and relatedness: comparing and combining two genotypes
// by their historical markings (node IDs and innovation numbers).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "uNEATRandom.h"
#include "uNeatClasses.h"

namespace {

constexpr double FatherGeneChance = 0.5;
constexpr double AverageWeightChance = 0.4;
constexpr double ReenableChance = 0.25;
constexpr long double DelayDifferenceFactor = 0.75L;
constexpr long double FunctionMismatchFactor = 0.75L;

// Finds the genes of a sorted list by keys that come in the list's order, as
// the father's genes do in the child's copy of the mother: each list is
// walked once, instead of searched once per gene of a network of thousands.
// Keys are ordered as the list orders them, as unsigned numbers.
template <class T, class TKey>
class TWalkingFinder {
 public:
  TWalkingFinder(const std::vector<T*>& genes, TKey key) : FGenes(genes), FKey(key) {}
  T* Find(std::int32_t wanted) {
    const auto target = static_cast<std::uint32_t>(wanted);
    while (FNext < FGenes.size() && static_cast<std::uint32_t>(FKey(FGenes[FNext])) < target)
      ++FNext;
    return FNext < FGenes.size() && FKey(FGenes[FNext]) == wanted ? FGenes[FNext] : nullptr;
  }

 private:
  const std::vector<T*>& FGenes;
  TKey FKey;
  std::size_t FNext = 0;
};

}  // namespace

void TGenotype::Crossover(const TGenotype* mother, const TGenotype* father) {
  NEATAssert(mother != nullptr, "Mother must be set!", NEATUnitName);
  NEATAssert(father != nullptr, "Father must be set!", NEATUnitName);
  mother->CopyTo(*this);

  // Inputs keep the mother's transfer functions, and every node keeps its
  // layer, so the child's structure stays the mother's.
  // Copying a gene keeps its key, so the child's lists stay as the mother's.
  const bool walkNodes = NodeList.Sorted() && father->NodeList.Sorted();
  const bool walkConnects = ConnectList.Sorted() && father->ConnectList.Sorted();
  TWalkingFinder nodes(NodeList.Items(), [](const TNode* node) { return node->ID; });
  for (const TNode* fatherNode : father->NodeList) {
    if (fatherNode->IsInput) continue;
    TNode* node = walkNodes ? nodes.Find(fatherNode->ID) : FindNode(fatherNode->ID);
    if (!node) continue;
    if (Random() > FatherGeneChance) {
      const double yPos = node->YPos;
      node->AssignFrom(*fatherNode);
      node->Genotype = this;
      node->YPos = yPos;
    }
  }

  TWalkingFinder connects(ConnectList.Items(),
                          [](const TConnect* connect) { return connect->InnovationID; });
  for (const TConnect* fatherConnect : father->ConnectList) {
    TConnect* connect = walkConnects ? connects.Find(fatherConnect->InnovationID)
                                     : FindConnect(fatherConnect->InnovationID);
    if (!connect) continue;
    if (Random() > FatherGeneChance) {
      if (Random() <= AverageWeightChance) {
        connect->Weight = (connect->Weight + fatherConnect->Weight) / 2;
      } else {
        connect->AssignFrom(*fatherConnect);
        connect->Genotype = this;
      }
    }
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
