// The generations the user has seen, as a tree: every "New Generation"
// records the rated grid together with the engine state its breeding read,
// so that going back and pressing again breeds the very same next grid.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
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

// The tree of recorded generations. A node is an index; a restart adds a
// root, and a generation bred from a node that already has one adds a branch
// beside it, so nothing is ever replaced. Only the newest RecordsKept grids
// are kept in memory: the tree itself stays whole.
class TGenerationTree {
 public:
  static constexpr int NoNode = -1;

  int Count() const { return static_cast<int>(FNodes.size()); }
  static constexpr int RecordsKept = 1000;

  int AddRoot(TRecordedGeneration record);
  int AddChild(int parent, TRecordedGeneration record);
  // Checked; a grid no longer kept is an EListError.
  const TRecordedGeneration& Record(int node) const;
  bool Kept(int node) const;
  void Replace(int node, TRecordedGeneration record);
  int Parent(int node) const;
  const std::vector<int>& Children(int node) const;
  // The child visited last, where Forward goes; NoNode when there is none.
  int ForwardChild(int node) const;
  void SetForwardChild(int parent, int child);
  std::vector<int> Roots() const;
  void Clear() { FNodes.clear(); }

 private:
  struct TNodeEntry {
    int Parent = NoNode;
    std::vector<int> Children;
    int ForwardChild = NoNode;
    std::optional<TRecordedGeneration> Record;
  };
  std::vector<TNodeEntry> FNodes;
  // Nodes below this index no longer keep their grid.
  int FFirstKept = 0;

  int Add(int parent, TRecordedGeneration record);

  const TNodeEntry& Entry(int node) const;
  TNodeEntry& Entry(int node);
};
