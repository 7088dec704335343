/*
 * Holds the generations bred so far as a tree of numbered nodes, together with the helpers that
 * copy and scale breeding settings and put the engine's random seed and spare nodes and links
 * back. A node keeps its summary, links and heading for good, but its full grid stays in memory
 * just while it is among the latest ones. After that the grid is fetched by its stored number
 * through the grid source and held in a small second cache. Such a fetch runs inside
 * TEngineDrawsScope, so that looking at an old generation does not change what the next breeding
 * draws.
 */
#include "uGenerationHistory.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <string>

#include "uNEATRandom.h"

namespace {
// Gentle halves and Wild doubles the weight and structure mutations.
constexpr std::array<double, MutationStrengthCount> StrengthFactors{0.5, 1.0, 2.0};

// The cap keeps a doubled chance a probability: 0.7 at factor 2 gives 1.0, not 1.4.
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

// The mirror of Of: a setting added to one must be added to the other, or a round trip loses it.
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

// The five mutation values are computed from base, not from what scaled holds, so repeated changes
// of strength do not compound: with a base chance of 0.3, Wild gives 0.6 and a later Gentle 0.15,
// not 0.3. The other fields of scaled pass through.
TPopulationSettings WithMutationStrength(TPopulationSettings scaled,
                                         const TPopulationSettings& base,
                                         TMutationStrength strength) {
  // A factor of 1 keeps every value bit for bit: the program's own position
  // breeds exactly as without the control.
  const double factor = StrengthFactors[static_cast<std::size_t>(strength)];
  scaled.ConnectionWeightMutationChance = ScaledChance(base.ConnectionWeightMutationChance, factor);
  scaled.ConnectionMutationBigChangeChance =
      ScaledChance(base.ConnectionMutationBigChangeChance, factor);
  // A size of change rather than a chance, so it is not capped at 1.
  scaled.WeightPeturbationFactor = static_cast<float>(base.WeightPeturbationFactor * factor);
  scaled.ConnectionSplitChance = ScaledChance(base.ConnectionSplitChance, factor);
  scaled.ConnectionAddChance = ScaledChance(base.ConnectionAddChance, factor);
  return scaled;
}

TMutationStrength MutationStrengthFromIndex(int index) {
  // WithMutationStrength indexes its factor table without a check, so an outside number has to be
  // rejected here.
  if (index < 0 || index >= MutationStrengthCount)
    throw EConvertError("'" + std::to_string(index) + "' is not a mutation strength");
  return static_cast<TMutationStrength>(index);
}

int TGenerationPress::TotalClicks() const {
  return std::accumulate(Clicks.begin(), Clicks.end(), 0);
}

TRandomGeneratorScope::TRandomGeneratorScope() : FSeed(RandomGenerator.Seed()) {}
// Being a destructor, this also puts the seed back when an exception leaves the scope.
TRandomGeneratorScope::~TRandomGeneratorScope() {
  RandomGenerator.SetSeed(FSeed);
}

// Counts the nodes of the old genotypes as spare, along with those already in the cache: 10 cached
// and two parents of 7 and 8 nodes give 25.
std::int32_t SpareNodesBeforeBreeding(const TNEATPopulation& population) {
  std::int32_t spare = CacheHandler.NodeCache.Count();
  for (const TGenotype* genotype : *population.OldGenotypes) spare += genotype->NodeList.Count();
  return spare;
}

// Brings the cache to exactly count nodes, deleting from its end or making new ones.
void SetSpareNodeCount(std::int32_t count) {
  TNodeList& cache = CacheHandler.NodeCache;
  while (cache.Count() > count) delete cache.ExtractLast();
  if (cache.Count() >= count) return;
  // Declared before owner, so it is destroyed after it: whatever making the nodes or the owner
  // draws is undone.
  const TRandomGeneratorScope generator;
  TGenotype owner(nullptr);
  while (cache.Count() < count) CacheHandler.RecycleNode(new TNode(&owner));
}

// The inverse of SpareNodesBeforeBreeding: for a count of 25 and parents holding 15 nodes, the
// cache is set to 10. Parents that hold more than count leave it empty.
void SetSpareNodesBeforeBreeding(const TNEATPopulation& population, std::int32_t count) {
  std::int32_t parents = 0;
  for (const TGenotype* genotype : *population.OldGenotypes) parents += genotype->NodeList.Count();
  SetSpareNodeCount(std::max(count - parents, 0));
}

// Only shrinks: a cache with fewer links than count is left short, unlike the nodes.
void TrimSpareLinks(std::int32_t count) {
  TConnectList& cache = CacheHandler.ConnectCache;
  while (cache.Count() > count) delete cache.ExtractLast();
}

TEngineDrawsScope::TEngineDrawsScope()
    : FSeed(RandomGenerator.Seed()),
      FSpareNodes(CacheHandler.NodeCache.Count()),
      FSpareLinks(CacheHandler.ConnectCache.Count()) {}

TEngineDrawsScope::~TEngineDrawsScope() {
  TrimSpareLinks(FSpareLinks);
  // An exception that left a destructor would end the program.
  try {
    SetSpareNodeCount(FSpareNodes);
  } catch (...) {
    // Out of memory making nodes: the next breeding makes them itself.
  }
  // Stands after the try block so that the seed is restored even when making nodes failed.
  RandomGenerator.SetSeed(FSeed);
}

TPressSummary TPressSummary::Of(const std::vector<int>& clicks) {
  TPressSummary summary;
  summary.TotalClicks = std::accumulate(clicks.begin(), clicks.end(), 0);
  // For an empty list max_element returns the end, which is no image, so MostClicked keeps its
  // default. Among equals the first wins: clicks 0, 3, 3 give index 1. Clicks that are all 0 give
  // index 0, so TotalClicks has to be looked at as well.
  if (!clicks.empty())
    summary.MostClicked =
        static_cast<int>(std::max_element(clicks.begin(), clicks.end()) - clicks.begin());
  return summary;
}

TGenerationSummary TGenerationSummary::Of(const TRecordedGeneration& record) {
  TGenerationSummary summary;
  summary.GenerationNumber = record.GenerationNumber;
  summary.ImageCount = record.ImageCount();
  summary.State = TPressSummary::Of(record.State.Clicks);
  // Stays empty for a generation recorded without a press, which ShownPress relies on.
  if (record.BredBy) summary.BredBy = TPressSummary::Of(record.BredBy->Clicks);
  return summary;
}

// ---------------------------------------------------------------------------
// TGenerationTree

const TGenerationTree::TNodeEntry& TGenerationTree::Entry(int node) const {
  // Checked while still signed: a negative number cast to size_t would become a huge index.
  if (node < 0 || node >= Count()) RaiseListIndexError(node);
  return FNodes[static_cast<std::size_t>(node)];
}

TGenerationTree::TNodeEntry& TGenerationTree::Entry(int node) {
  if (node < 0 || node >= Count()) RaiseListIndexError(node);
  return FNodes[static_cast<std::size_t>(node)];
}

// Cached grids and failed numbers were the old source's answers, so both are forgotten and the new
// source is asked afresh.
void TGenerationTree::SetGridSource(TGridSource source) {
  FGridSource = std::move(source);
  FReadBack.clear();
  FUnreadable.clear();
}

// The grid source is kept; node numbers start again from 0, so numbers held elsewhere no longer
// apply.
void TGenerationTree::Clear() {
  FNodes.clear();
  FInMemory.clear();
  FFirstInMemory = 0;
  FNodeOfStored.clear();
  FReadBack.clear();
  FUnreadable.clear();
}

int TGenerationTree::Add(int parent, TNodeEntry entry) {
  entry.Parent = parent;
  // Called just for its range check, so that a bad parent throws before the tree has changed.
  if (parent != NoNode) Entry(parent);
  FNodes.push_back(std::move(entry));
  const int node = Count() - 1;
  if (parent != NoNode) {
    // The parent is looked up again because push_back may have moved the entries. The newest child
    // becomes the way forward.
    Entry(parent).Children.push_back(node);
    Entry(parent).ForwardChild = node;
  }
  return node;
}

void TGenerationTree::KeepInMemory(int node, TRecordedGeneration record) {
  TNodeEntry& entry = Entry(node);
  // Must come before the record is moved from below.
  entry.Summary = TGenerationSummary::Of(record);
  // A node that already has a record is in the queue; a second place there would let a later
  // eviction drop its grid too early. A replaced grid thus keeps its old turn.
  if (!entry.Record) FInMemory.push_back(node);
  entry.Record = std::make_unique<TRecordedGeneration>(std::move(record));
  // The oldest grids go first; they are the least likely to be gone back to.
  while (FInMemory.size() - FFirstInMemory > static_cast<std::size_t>(RecordsKept))
    FNodes[static_cast<std::size_t>(FInMemory[FFirstInMemory++])].Record.reset();
  // The queue's gone front is dropped now and then, not at every grid.
  if (FFirstInMemory > static_cast<std::size_t>(RecordsKept)) {
    FInMemory.erase(FInMemory.begin(),
                    FInMemory.begin() + static_cast<std::ptrdiff_t>(FFirstInMemory));
    FFirstInMemory = 0;
  }
}

int TGenerationTree::AddRoot(TRecordedGeneration record) {
  const int node = Add(NoNode, {});
  KeepInMemory(node, std::move(record));
  return node;
}

int TGenerationTree::AddChild(int parent, TRecordedGeneration record) {
  const int child = Add(parent, {});
  KeepInMemory(child, std::move(record));
  return child;
}

// A parent must stand before its children in the list or be in the tree already; 0 marks a root.
// On a missing parent the generations added before it remain. The entries get no record: their
// grids are read when asked for.
void TGenerationTree::AddStored(const std::vector<TStoredGeneration>& generations) {
  for (const TStoredGeneration& generation : generations) {
    int parent = NoNode;
    if (generation.Parent != 0) {
      parent = NodeStoredAs(generation.Parent);
      if (parent == NoNode)
        throw EListError("The parent " + std::to_string(generation.Parent) + " of generation " +
                         std::to_string(generation.Stored) + " is not in the tree");
    }
    TNodeEntry entry;
    entry.Summary = generation.Summary;
    entry.Heading = generation.Heading;
    SetStored(Add(parent, std::move(entry)), generation.Stored);
  }
}

// Returns null when there is no stored number, no source or an earlier failure. The pointer holds
// only until the next read, which may reorder or evict the cached grids.
const TRecordedGeneration* TGenerationTree::ReadBack(std::int64_t stored) const {
  if (stored == 0 || !FGridSource || FUnreadable.count(stored)) return nullptr;
  const auto cached = std::find_if(FReadBack.begin(), FReadBack.end(),
                                   [&](const auto& entry) { return entry.first == stored; });
  if (cached != FReadBack.end()) {
    // Keeps the latest used grid last, so the front is the one to evict: with 4, 7, 9 cached,
    // asking for 4 leaves 7, 9, 4.
    std::rotate(cached, cached + 1, FReadBack.end());
    return &FReadBack.back().second;
  }
  try {
    // Building the record may use the engine's generator and caches; this puts them back as the
    // block ends.
    const TEngineDrawsScope untouched;
    TRecordedGeneration record = FGridSource(stored);
    // Makes room only after the read succeeded, so a failing row costs no cached grid.
    if (FReadBack.size() >= static_cast<std::size_t>(GridsReadBackKept))
      FReadBack.erase(FReadBack.begin());
    FReadBack.emplace_back(stored, std::move(record));
    return &FReadBack.back().second;
  } catch (const std::exception&) {
    // A damaged row stays damaged: it is not read again at every paint.
    FUnreadable.insert(stored);
    return nullptr;
  }
}

void TGenerationTree::ForgetReadBack(std::int64_t stored) {
  std::erase_if(FReadBack, [&](const auto& entry) { return entry.first == stored; });
}

// May read the grid from the source, unlike InMemory; a grid read here is then cached for Record.
bool TGenerationTree::Kept(int node) const {
  const TNodeEntry& entry = Entry(node);
  return entry.Record != nullptr || ReadBack(entry.Stored) != nullptr;
}

bool TGenerationTree::InMemory(int node) const {
  return Entry(node).Record != nullptr;
}

// Returns a copy, which stays valid when the grid is later evicted from either cache.
TRecordedGeneration TGenerationTree::Record(int node) const {
  const TNodeEntry& entry = Entry(node);
  if (entry.Record) return *entry.Record;
  if (const TRecordedGeneration* read = ReadBack(entry.Stored)) return *read;
  throw EListError("Generation " + std::to_string(node) + " is no longer kept");
}

void TGenerationTree::Replace(int node, TRecordedGeneration record) {
  // The result is dropped: the call throws when the generation's grid is no longer available,
  // before anything is changed.
  Record(node);
  // The stored copy is out of date until the new one is stored.
  ForgetReadBack(Entry(node).Stored);
  KeepInMemory(node, std::move(record));
}

const TGenerationSummary& TGenerationTree::Summary(int node) const {
  return Entry(node).Summary;
}

// Prefers the press that bred the forward child, since that is what led on from this generation;
// without one it shows the clicks in the node's own state.
TPressSummary TGenerationTree::ShownPress(int node) const {
  const int child = ForwardChild(node);
  if (child != NoNode && Summary(child).BredBy) return *Summary(child).BredBy;
  return Summary(node).State;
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
  // Also range-checks child, and keeps ForwardChild one of the parent's own children.
  if (Parent(child) != parent) RaiseListIndexError(child);
  Entry(parent).ForwardChild = child;
}

std::vector<int> TGenerationTree::Roots() const {
  std::vector<int> roots;
  for (int node = 0; node < Count(); ++node)
    if (FNodes[static_cast<std::size_t>(node)].Parent == NoNode) roots.push_back(node);
  // The history on disk comes into a tree that may hold the grid of the
  // start-up already: the stored order is the order the sessions were made in.
  auto order = [this](int root) {
    const std::int64_t stored = FNodes[static_cast<std::size_t>(root)].Stored;
    // Roots not stored yet sort last, and the stable sort keeps them in node order: roots 0, 1, 2
    // stored as 0, 5, 2 come out as 2, 1, 0.
    return stored == 0 ? INT64_MAX : stored;
  };
  std::stable_sort(roots.begin(), roots.end(), [&](int a, int b) { return order(a) < order(b); });
  return roots;
}

std::int64_t TGenerationTree::Stored(int node) const {
  return Entry(node).Stored;
}

void TGenerationTree::SetStored(int node, std::int64_t stored) {
  TNodeEntry& entry = Entry(node);
  // The old number must go from the map, or NodeStoredAs would still find this node under it. 0
  // means not stored and is never mapped.
  if (entry.Stored != 0) FNodeOfStored.erase(entry.Stored);
  entry.Stored = stored;
  if (stored != 0) FNodeOfStored[stored] = node;
}

int TGenerationTree::NodeStoredAs(std::int64_t stored) const {
  const auto found = FNodeOfStored.find(stored);
  return found == FNodeOfStored.end() ? NoNode : found->second;
}

const std::string& TGenerationTree::Heading(int node) const {
  return Entry(node).Heading;
}

void TGenerationTree::SetHeading(int node, std::string heading) {
  Entry(node).Heading = std::move(heading);
}
