// The generations the user has seen, as a tree: every "New Generation"
// records the rated grid together with the engine state its breeding read,
// so that going back and pressing again breeds the very same next grid.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "uNeatClasses.h"
#include "uPackedGenotypes.h"
#include "uPatternRenderer.h"

// How far the mutations of a breeding reach. Normal is the program's own
// settings; the others scale the weight and structure chances around them.
enum class TMutationStrength { Gentle = 0, Normal = 1, Wild = 2 };
inline constexpr int MutationStrengthCount = 3;

// The settings the mutation strength scales, and the rest of the population's
// settings a recorded generation brings back.
struct TPopulationSettings {
  std::int32_t PopulationSize = 0;
  std::int32_t InputNodeCount = 0;
  std::int32_t OutputNodeCount = 0;
  double ConnectionWeightMutationChance = 0;
  double ConnectionMutationBigChangeChance = 0;
  float WeightPeturbationFactor = 0;
  double ConnectionSplitChance = 0;
  double ConnectionAddChance = 0;

  static TPopulationSettings Of(const TNEATPopulation& population);
  void ApplyTo(TNEATPopulation& population) const;
  bool operator==(const TPopulationSettings&) const = default;
};

// Settings with the mutation fields of Base scaled for Strength: Normal gives
// Base's values unchanged; the chances never exceed 1.
TPopulationSettings WithMutationStrength(TPopulationSettings settings,
                                         const TPopulationSettings& base,
                                         TMutationStrength strength);
// Checked: a number outside the positions is a conversion error.
TMutationStrength MutationStrengthFromIndex(int index);

// What the next breeding draws from besides the genotypes and settings.
struct TEngineState {
  std::uint32_t RandomSeed = 0;
  std::int32_t NextNodeID = 0;
  std::int32_t NextInnovation = 0;
  std::int32_t NextSpeciesID = 0;
  std::int32_t Generation = 0;
  std::int32_t EvaluationCount = 0;
  // A node made anew, rather than taken from the object cache, draws its
  // transfer function, so the breeding's draws depend on how many spare nodes
  // the cache holds when it starts: the cache's own plus those of the parents'
  // parents, which the breeding frees first.
  std::int32_t SpareNodes = 0;
  bool operator==(const TEngineState&) const = default;
};

// Where the breeding itself began. The evaluation runs events between the
// press and the breeding, and the fitness monitor draws the champion then,
// with a layout that draws from the random generator, so the breeding may
// start further on than the press did.
struct TBreedingStart {
  std::uint32_t RandomSeed = 0;
  // As SpareNodesBeforeBreeding counts them.
  std::int32_t SpareNodes = 0;
  bool operator==(const TBreedingStart&) const = default;
};

// What a press of "New Generation" rated and what its breeding drew from,
// apart from the genotypes: the clicks, the locks, the mutation strength with
// the settings it gave, and the engine state.
struct TGenerationPress {
  std::vector<int> Clicks;
  std::vector<bool> Locks;
  TMutationStrength MutationStrength = TMutationStrength::Normal;
  TPopulationSettings Settings;
  TEngineState Engine;
  // Known once the press has bred; none for a grid left unpressed, and for
  // presses recorded before it was kept.
  std::optional<TBreedingStart> Breeding;
  // Per image, whether its first input was marked as the bias: every render
  // marks it, after the grid was recorded, and breeding never splits a link
  // from the bias. Empty in presses recorded before it was kept.
  std::vector<bool> BiasMarked;

  int TotalClicks() const;
  bool operator==(const TGenerationPress&) const = default;
};

// One grid as the user saw it.
struct TRecordedGeneration {
  // In grid order.
  TPackedGenotypes Genotypes;
  TRenderOptions RenderOptions;
  // 1 for the grid a restart made, one more for each generation after it.
  int GenerationNumber = 1;
  // The grid as it was last left: clicks and locks so far, the engine state.
  TGenerationPress State;
  // For a bred grid: the press of its parent that bred it. Going back to the
  // parent from here shows the parent with these clicks and this state, so
  // that pressing again breeds this grid once more, whatever other branches
  // were bred from the parent since.
  std::optional<TGenerationPress> BredBy;

  int ImageCount() const { return Genotypes.Count(); }
};

// Saves the random generator and puts it back when it goes.
class TRandomGeneratorScope {
 public:
  TRandomGeneratorScope();
  ~TRandomGeneratorScope();
  TRandomGeneratorScope(const TRandomGeneratorScope&) = delete;
  TRandomGeneratorScope& operator=(const TRandomGeneratorScope&) = delete;

 private:
  std::uint32_t FSeed;
};

// Counts the spare nodes as the next breeding will find them.
std::int32_t SpareNodesBeforeBreeding(const TNEATPopulation& population);
// Makes or frees spare nodes until the cache holds Count; the generator is
// left where it was.
void SetSpareNodeCount(std::int32_t count);
// The same for the count SpareNodesBeforeBreeding gives.
void SetSpareNodesBeforeBreeding(const TNEATPopulation& population, std::int32_t count);
// Frees spare links until the cache holds at most Count. A link from the
// cache draws nothing, so how many it holds changes no breeding; but every
// grid unpacked and freed again leaves its links there.
void TrimSpareLinks(std::int32_t count);

// Saves the random generator and the object cache's spare node count and
// puts both back when it goes: reading a grid back from where it is stored
// must not change what the next breeding draws. The spare links it leaves
// are freed, so that reading grids back does not grow the cache.
class TEngineDrawsScope {
 public:
  TEngineDrawsScope();
  ~TEngineDrawsScope();
  TEngineDrawsScope(const TEngineDrawsScope&) = delete;
  TEngineDrawsScope& operator=(const TEngineDrawsScope&) = delete;

 private:
  std::uint32_t FSeed;
  std::int32_t FSpareNodes;
  std::int32_t FSpareLinks;
};

// The clicks of a press as a label and a thumbnail need them.
struct TPressSummary {
  int TotalClicks = 0;
  // The image liked best: the most clicked, the first of them on a tie, the
  // first image when nothing was clicked.
  int MostClicked = 0;

  static TPressSummary Of(const std::vector<int>& clicks);
  bool operator==(const TPressSummary&) const = default;
};

// What the tree keeps of every grid, in memory or not: enough to label it,
// choose its thumbnail and lay it out without reading the grid.
struct TGenerationSummary {
  int GenerationNumber = 1;
  int ImageCount = 0;
  TPressSummary State;
  std::optional<TPressSummary> BredBy;

  static TGenerationSummary Of(const TRecordedGeneration& record);
  bool operator==(const TGenerationSummary&) const = default;
};

// A grid stored elsewhere (the history on disk), as the tree takes it in
// without reading it: its id there, its parent's id (0 for a root), and,
// for the first root of a session, the heading shown above it.
struct TStoredGeneration {
  std::int64_t Stored = 0;
  std::int64_t Parent = 0;
  TGenerationSummary Summary;
  std::string Heading;
};

// The tree of recorded generations. A node is an index; a restart adds a
// root, and a generation bred from a node that already has one adds a branch
// beside it, so nothing is ever replaced. Only the newest RecordsKept grids
// are kept in memory: the tree itself stays whole, and a grid that is also
// stored elsewhere is read back from there when it is asked for, through a
// small cache of the grids read last.
class TGenerationTree {
 public:
  static constexpr int NoNode = -1;

  int Count() const { return static_cast<int>(FNodes.size()); }
  static constexpr int RecordsKept = 1000;
  static constexpr int GridsReadBackKept = 64;

  // Reads the grid stored under an id; throws when it cannot.
  using TGridSource = std::function<TRecordedGeneration(std::int64_t stored)>;
  // Forgets what was read back, and which grids did not read.
  void SetGridSource(TGridSource source);

  int AddRoot(TRecordedGeneration record);
  int AddChild(int parent, TRecordedGeneration record);
  // Nodes whose grids are only where they are stored, in the order of their
  // ids, every parent before its children (or already in the tree). The
  // child stored last of a node is the one Forward goes to.
  void AddStored(const std::vector<TStoredGeneration>& generations);
  // Checked; a grid neither in memory nor readable where it is stored is an
  // EListError. A copy: the cache of grids read back may drop its own.
  TRecordedGeneration Record(int node) const;
  // Whether Record gives the grid; may read it from where it is stored.
  bool Kept(int node) const;
  // Whether Record gives the grid without reading it.
  bool InMemory(int node) const;
  void Replace(int node, TRecordedGeneration record);
  const TGenerationSummary& Summary(int node) const;
  // The clicks the grid comes back with: for a grid bred from, those of the
  // press that bred the child Forward goes to, as going to it shows them.
  TPressSummary ShownPress(int node) const;
  int Parent(int node) const;
  const std::vector<int>& Children(int node) const;
  // The child visited last, where Forward goes; NoNode when there is none.
  int ForwardChild(int node) const;
  void SetForwardChild(int parent, int child);
  // Earlier stored first; grids stored nowhere after them, in their order.
  std::vector<int> Roots() const;
  void Clear();

  // The id the node's grid is stored under; 0 when it is stored nowhere.
  std::int64_t Stored(int node) const;
  void SetStored(int node, std::int64_t stored);
  // NoNode when no node is stored under that id.
  int NodeStoredAs(std::int64_t stored) const;
  // Shown above a root: the session it began. Empty for most nodes.
  const std::string& Heading(int node) const;
  void SetHeading(int node, std::string heading);

 private:
  struct TNodeEntry {
    int Parent = NoNode;
    std::vector<int> Children;
    int ForwardChild = NoNode;
    // Apart from the node: only the newest grids are kept, and a node whose
    // grid went must not keep a whole grid's room (nodes are never dropped).
    std::unique_ptr<TRecordedGeneration> Record;
    TGenerationSummary Summary;
    std::int64_t Stored = 0;
    std::string Heading;
  };
  // In blocks: a tree that grows all session long never moves its nodes to a
  // buffer twice the size, whose old room the allocator keeps.
  std::deque<TNodeEntry> FNodes;
  // The nodes whose grids are in memory, oldest first.
  std::vector<int> FInMemory;
  std::size_t FFirstInMemory = 0;
  std::unordered_map<std::int64_t, int> FNodeOfStored;
  TGridSource FGridSource;
  // Grids read back, the one asked for last at the end; and ids that did not read.
  mutable std::vector<std::pair<std::int64_t, TRecordedGeneration>> FReadBack;
  mutable std::unordered_set<std::int64_t> FUnreadable;

  int Add(int parent, TNodeEntry entry);
  void KeepInMemory(int node, TRecordedGeneration record);
  // Nullptr when the grid is not stored or does not read; valid until the
  // next read.
  const TRecordedGeneration* ReadBack(std::int64_t stored) const;
  void ForgetReadBack(std::int64_t stored);

  const TNodeEntry& Entry(int node) const;
  TNodeEntry& Entry(int node);
};
