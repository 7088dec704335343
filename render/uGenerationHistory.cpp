#include "uGenerationHistory.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <string>

#include "uNEATRandom.h"

namespace {
// Gentle halves and Wild doubles the weight and structure mutations.
constexpr std::array<double, MutationStrengthCount> StrengthFactors{0.5, 1.0, 2.0};

double ScaledChance(double chance, double factor) {
  return std::min(chance * factor, 1.0);
}
}  // namespace

TPopulationSettings TPopulationSettings::Of(const TNEATPopulation& population) {
  TPopulationSettings settings;
  settings.PopulationSize = population.PopulationSize;
  settings.InputNodeCount = population.InputNodeCount;
  settings.OutputNodeCount = population.OutputNodeCount;
  settings.ConnectionWeightMutationChance = population.ConnectionWeightMutationChance;
  settings.ConnectionMutationBigChangeChance = population.ConnectionMutationBigChangeChance;
  settings.WeightPeturbationFactor = population.WeightPeturbationFactor;
  settings.ConnectionSplitChance = population.ConnectionSplitChance;
  settings.ConnectionAddChance = population.ConnectionAddChance;
  return settings;
}

void TPopulationSettings::ApplyTo(TNEATPopulation& population) const {
  population.PopulationSize = PopulationSize;
  population.InputNodeCount = InputNodeCount;
  population.OutputNodeCount = OutputNodeCount;
  population.ConnectionWeightMutationChance = ConnectionWeightMutationChance;
  population.ConnectionMutationBigChangeChance = ConnectionMutationBigChangeChance;
  population.WeightPeturbationFactor = WeightPeturbationFactor;
  population.ConnectionSplitChance = ConnectionSplitChance;
  population.ConnectionAddChance = ConnectionAddChance;
}

TPopulationSettings WithMutationStrength(TPopulationSettings scaled,
                                         const TPopulationSettings& base,
                                         TMutationStrength strength) {
  // A factor of 1 keeps every value bit for bit: the program's own position
  // breeds exactly as without the control.
  const double factor = StrengthFactors[static_cast<std::size_t>(strength)];
  scaled.ConnectionWeightMutationChance = ScaledChance(base.ConnectionWeightMutationChance, factor);
  scaled.ConnectionMutationBigChangeChance =
      ScaledChance(base.ConnectionMutationBigChangeChance, factor);
  scaled.WeightPeturbationFactor = static_cast<float>(base.WeightPeturbationFactor * factor);
  scaled.ConnectionSplitChance = ScaledChance(base.ConnectionSplitChance, factor);
  scaled.ConnectionAddChance = ScaledChance(base.ConnectionAddChance, factor);
  return scaled;
}

TMutationStrength MutationStrengthFromIndex(int index) {
  if (index < 0 || index >= MutationStrengthCount)
    throw EConvertError("'" + std::to_string(index) + "' is not a mutation strength");
  return static_cast<TMutationStrength>(index);
}

int TGenerationPress::TotalClicks() const {
  return std::accumulate(Clicks.begin(), Clicks.end(), 0);
}

TRandomGeneratorScope::TRandomGeneratorScope() : FSeed(RandomGenerator.Seed()) {}
TRandomGeneratorScope::~TRandomGeneratorScope() {
  RandomGenerator.SetSeed(FSeed);
}

std::int32_t SpareNodesBeforeBreeding(const TNEATPopulation& population) {
  std::int32_t spare = CacheHandler.NodeCache.Count();
  for (const TGenotype* genotype : *population.OldGenotypes) spare += genotype->NodeList.Count();
  return spare;
}

void SetSpareNodeCount(std::int32_t count) {
  TNodeList& cache = CacheHandler.NodeCache;
  while (cache.Count() > count) delete cache.ExtractLast();
  if (cache.Count() >= count) return;
  const TRandomGeneratorScope generator;
  TGenotype owner(nullptr);
  while (cache.Count() < count) CacheHandler.RecycleNode(new TNode(&owner));
}

void SetSpareNodesBeforeBreeding(const TNEATPopulation& population, std::int32_t count) {
  std::int32_t parents = 0;
  for (const TGenotype* genotype : *population.OldGenotypes) parents += genotype->NodeList.Count();
  SetSpareNodeCount(std::max(count - parents, 0));
}

// ---------------------------------------------------------------------------
// TGenerationTree

const TGenerationTree::TNodeEntry& TGenerationTree::Entry(int node) const {
  if (node < 0 || node >= Count()) RaiseListIndexError(node);
  return FNodes[static_cast<std::size_t>(node)];
}

TGenerationTree::TNodeEntry& TGenerationTree::Entry(int node) {
  if (node < 0 || node >= Count()) RaiseListIndexError(node);
  return FNodes[static_cast<std::size_t>(node)];
}

int TGenerationTree::Add(int parent, TRecordedGeneration record) {
  FNodes.push_back(TNodeEntry{parent, {}, NoNode, std::move(record)});
  // The oldest grids go first; they are the least likely to be gone back to.
  while (Count() - FFirstKept > RecordsKept)
    FNodes[static_cast<std::size_t>(FFirstKept++)].Record.reset();
  return Count() - 1;
}

int TGenerationTree::AddRoot(TRecordedGeneration record) {
  return Add(NoNode, std::move(record));
}

int TGenerationTree::AddChild(int parent, TRecordedGeneration record) {
  Entry(parent);
  const int child = Add(parent, std::move(record));
  Entry(parent).Children.push_back(child);
  Entry(parent).ForwardChild = child;
  return child;
}

bool TGenerationTree::Kept(int node) const {
  return Entry(node).Record.has_value();
}

const TRecordedGeneration& TGenerationTree::Record(int node) const {
  const TNodeEntry& entry = Entry(node);
  if (!entry.Record) throw EListError("Generation " + std::to_string(node) + " is no longer kept");
  return *entry.Record;
}

void TGenerationTree::Replace(int node, TRecordedGeneration record) {
  Record(node);
  Entry(node).Record = std::move(record);
}

int TGenerationTree::Parent(int node) const {
  return Entry(node).Parent;
}

const std::vector<int>& TGenerationTree::Children(int node) const {
  return Entry(node).Children;
}

int TGenerationTree::ForwardChild(int node) const {
  return Entry(node).ForwardChild;
}

void TGenerationTree::SetForwardChild(int parent, int child) {
  if (Parent(child) != parent) RaiseListIndexError(child);
  Entry(parent).ForwardChild = child;
}

std::vector<int> TGenerationTree::Roots() const {
  std::vector<int> roots;
  for (int node = 0; node < Count(); ++node)
    if (FNodes[static_cast<std::size_t>(node)].Parent == NoNode) roots.push_back(node);
  return roots;
}
