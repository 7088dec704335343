// The history of generations: exact replay after going back, branches,
// locked images and the mutation strength, without a window.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "uImageEvolutionModel.h"
#include "uNEATMisc.h"
#include "uNEATRandom.h"
#include "uTransferFunctionClasses.h"

namespace {

constexpr int GridImages = 12;

using TGrid = std::vector<std::string>;

// Clicks of one press: image, count.
struct TClick {
  int Image;
  int Count;
};

// A few presses as a user makes them; every one rates at least one image.
const std::vector<std::vector<TClick>> ScriptedPresses = {
    {{1, 2}, {6, 1}}, {{4, 1}}, {{0, 1}, {11, 3}}, {{7, 2}}, {{2, 1}, {3, 1}, {9, 1}}, {{5, 4}},
};

class GenerationHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterAllTransferFunctions();
    // An empty cache makes the first breedings build nodes anew, each with a
    // transfer function drawn: the draws then depend on the spare nodes.
    CacheHandler.FreeAll();
    RandomGenerator.SetSeed(20261225);
    Model.Restart(GridImages);
  }

  TGrid Grid() const {
    TGrid genes;
    for (int image = 0; image < Model.ImageCount(); ++image)
      genes.push_back(Model.Genotype(image).AsText());
    return genes;
  }

  std::vector<int> Clicks() const {
    std::vector<int> clicks;
    for (int image = 0; image < Model.ImageCount(); ++image) clicks.push_back(Model.Clicks(image));
    return clicks;
  }

  void Press(const std::vector<TClick>& clicks) {
    for (const TClick& click : clicks)
      for (int i = 0; i < click.Count; ++i) Model.AddClick(click.Image);
    Model.NewGeneration();
  }

  // The grids after each scripted press, the restarted one first.
  std::vector<TGrid> RunScript() {
    std::vector<TGrid> grids{Grid()};
    for (const auto& press : ScriptedPresses) {
      Press(press);
      grids.push_back(Grid());
    }
    return grids;
  }

  TImageEvolutionModel Model;
};

// FNV-1a over the genes of the grid: a fingerprint of every draw made.
std::uint64_t Fingerprint(const TGrid& grid) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const std::string& genes : grid)
    for (const unsigned char c : genes) hash = (hash ^ c) * 1099511628211ull;
  return hash;
}

TEST_F(GenerationHistoryTest, RecordingLeavesEveryDrawAsItWas) {
  // Taken with the loop as it was before generations were recorded.
  const std::vector<TGrid> grids = RunScript();
  EXPECT_EQ(Fingerprint(grids.back()), 10804236201598839444ull);
}

TEST_F(GenerationHistoryTest, BackThenTheSameClicksBreedsTheSameGridAgain) {
  const std::vector<TGrid> grids = RunScript();
  const int generations = static_cast<int>(ScriptedPresses.size());
  // Back to every earlier grid in turn, from the newest; each shows the grid
  // with the clicks of its press, and pressing breeds the grid that followed.
  for (int back = 1; back <= generations; ++back) {
    for (int step = 0; step < back; ++step) Model.GoBack();
    const int shown = generations - back;
    ASSERT_EQ(Grid(), grids[static_cast<std::size_t>(shown)]) << "back " << back;
    std::vector<int> pressed(GridImages, 0);
    for (const TClick& click : ScriptedPresses[static_cast<std::size_t>(shown)])
      pressed[click.Image] = click.Count;
    EXPECT_EQ(Clicks(), pressed) << "back " << back;
    Model.NewGeneration();
    EXPECT_EQ(Grid(), grids[static_cast<std::size_t>(shown) + 1]) << "back " << back;
    // The old future is kept: its last grid, node by node as recorded.
    Model.GoTo(generations);
    ASSERT_EQ(Grid(), grids.back()) << "back " << back;
  }
}

TEST_F(GenerationHistoryTest, ReplayNeedsTheSpareNodesOfThePress) {
  Press(ScriptedPresses[0]);
  const TGrid bred = Grid();
  Model.GoBack();
  // Going back returns the shown grid's nodes to the cache, which then holds
  // more spares than at the press: breeding would draw fewer transfer
  // functions, unless the cache is brought back to the press's count.
  const int sparesAtThePress = Model.History().Record(1).BredBy->Engine.SpareNodes;
  EXPECT_EQ(CacheHandler.NodeCache.Count(), sparesAtThePress);
  // The press as the first files kept it, without where its breeding began:
  // nothing then brings back spares that change after the move.
  TRecordedGeneration parent = Model.History().Record(0);
  parent.State = *Model.History().Record(1).BredBy;
  parent.State.Breeding.reset();
  Model.ContinueFrom(parent);
  const std::uint32_t seed = RandomGenerator.Seed();
  SetSpareNodeCount(sparesAtThePress + 40);
  RandomGenerator.SetSeed(seed);
  Model.NewGeneration();
  EXPECT_NE(Grid(), bred) << "the spare nodes make no difference here; the test shows nothing";
  // Back from the first grid bred, to its own press, and spares that change
  // after the move: the breeding begins where it began before.
  Model.GoTo(1);
  Model.GoBack();
  SetSpareNodeCount(sparesAtThePress + 40);
  Model.NewGeneration();
  EXPECT_EQ(Grid(), bred);
}

TEST_F(GenerationHistoryTest, BranchesKeepTheOldFutureAndRestartAddsARoot) {
  Press(ScriptedPresses[0]);
  Press(ScriptedPresses[1]);
  const TGrid oldFuture = Grid();
  Model.GoBack();
  Model.ClearClicks();
  Model.AddClick(8);
  Model.NewGeneration();
  const TGrid newBranch = Grid();
  EXPECT_NE(newBranch, oldFuture);
  const int parent = Model.History().Parent(Model.CurrentNode());
  ASSERT_EQ(Model.History().Children(parent).size(), 2u);
  // Back shows the press of the branch it comes from.
  Model.GoBack();
  EXPECT_EQ(Model.Clicks(8), 1);
  EXPECT_EQ(Model.Clicks(4), 0);
  Model.GoTo(Model.History().Children(parent)[0]);
  EXPECT_EQ(Grid(), oldFuture);
  EXPECT_EQ(Model.GenerationNumber(), 3);
  Model.GoBack();
  EXPECT_EQ(Model.Clicks(4), 1);
  EXPECT_EQ(Model.Clicks(8), 0);

  const int nodes = Model.History().Count();
  Model.Restart(GridImages);
  EXPECT_EQ(Model.History().Count(), nodes + 1);
  EXPECT_EQ(Model.History().Roots().size(), 2u);
  EXPECT_FALSE(Model.CanGoBack());
  EXPECT_FALSE(Model.CanGoForward());
  EXPECT_EQ(Model.GenerationNumber(), 1);
  EXPECT_THROW(Model.GoBack(), EUserSlip);
  EXPECT_THROW(Model.GoForward(), EUserSlip);
  EXPECT_THROW(Model.GoTo(Model.History().Count()), EListError);
  Model.GoTo(Model.History().Children(parent)[1]);
  EXPECT_EQ(Grid(), newBranch);
}

TEST_F(GenerationHistoryTest, AGridLeftUnpressedKeepsItsClicks) {
  Press(ScriptedPresses[0]);
  Model.AddClick(10);
  Model.AddClick(10);
  Model.GoBack();
  Model.GoForward();
  EXPECT_EQ(Model.Clicks(10), 2);
}

TEST_F(GenerationHistoryTest, ALockedImageStaysInItsPlaceAndTheOthersBreedAsWithoutLocks) {
  Model.AddClick(1);
  Model.AddClick(6);
  const TGrid parents = Grid();
  const std::uint32_t seed = RandomGenerator.Seed();
  const int spares = CacheHandler.NodeCache.Count();
  Model.NewGeneration();
  const TGrid unlocked = Grid();
  Model.GoBack();
  ASSERT_EQ(RandomGenerator.Seed(), seed);
  ASSERT_EQ(CacheHandler.NodeCache.Count(), spares);
  Model.SetLocked(3, true);
  Model.NewGeneration();
  const TGrid locked = Grid();
  for (int image = 0; image < GridImages; ++image)
    EXPECT_EQ(locked[image], image == 3 ? parents[image] : unlocked[image]) << image;
  // The lock holds for the following generations and goes back with them.
  EXPECT_TRUE(Model.Locked(3));
  Press({{0, 1}});
  Press({{5, 1}});
  EXPECT_EQ(Grid()[3], parents[3]);
  Model.SetLocked(3, false);
  Model.GoBack();
  EXPECT_TRUE(Model.Locked(3));
  EXPECT_THROW(Model.SetLocked(GridImages, true), EListError);
}

struct TStrengthCase {
  TMutationStrength Strength;
  double WeightChance;
  double BigChangeChance;
  float Peturbation;
  double SplitChance;
  double AddChance;
};

class MutationStrengthTest : public GenerationHistoryTest,
                             public ::testing::WithParamInterface<TStrengthCase> {};

TEST_P(MutationStrengthTest, ScalesTheMutationsAroundTheProgramsSettings) {
  const TStrengthCase& row = GetParam();
  Model.SetMutationStrength(row.Strength);
  const TNEATPopulation& population = Model.Population();
  EXPECT_EQ(population.ConnectionWeightMutationChance, row.WeightChance);
  EXPECT_EQ(population.ConnectionMutationBigChangeChance, row.BigChangeChance);
  EXPECT_EQ(population.WeightPeturbationFactor, row.Peturbation);
  EXPECT_EQ(population.ConnectionSplitChance, row.SplitChance);
  EXPECT_EQ(population.ConnectionAddChance, row.AddChance);
  EXPECT_EQ(population.PopulationSize, GridImages);
  // Recorded with the press and brought back with it.
  Press(ScriptedPresses[0]);
  Model.SetMutationStrength(row.Strength == TMutationStrength::Wild ? TMutationStrength::Gentle
                                                                    : TMutationStrength::Wild);
  Model.GoBack();
  EXPECT_EQ(Model.MutationStrength(), row.Strength);
  EXPECT_EQ(Model.Population().ConnectionSplitChance, row.SplitChance);
}

INSTANTIATE_TEST_SUITE_P(
    Positions, MutationStrengthTest,
    ::testing::Values(TStrengthCase{TMutationStrength::Gentle, 0.25, 0.05, 1.25f, 0.03, 0.03},
                      TStrengthCase{TMutationStrength::Normal, 0.5, 0.1, 2.5f, 0.06, 0.06},
                      TStrengthCase{TMutationStrength::Wild, 1.0, 0.2, 5.0f, 0.12, 0.12}));

TEST_F(GenerationHistoryTest, PackedGenotypesComeBackGeneForGeneWithoutADraw) {
  Press(ScriptedPresses[0]);
  const std::vector<TGenotype*>& genotypes = Model.Population().Genotypes->Items();
  const TPackedGenotypes packed = TPackedGenotypes::Pack({genotypes.begin(), genotypes.end()});
  const std::uint32_t seed = RandomGenerator.Seed();
  const int spares = CacheHandler.NodeCache.Count();
  const auto unpacked = packed.Unpack(&Model.Population());
  EXPECT_EQ(RandomGenerator.Seed(), seed);
  EXPECT_EQ(CacheHandler.NodeCache.Count(), spares);
  ASSERT_EQ(static_cast<int>(unpacked.size()), GridImages);
  for (int image = 0; image < GridImages; ++image) {
    EXPECT_EQ(unpacked[image]->AsText(), Model.Genotype(image).AsText()) << image;
    EXPECT_EQ(unpacked[image]->MaxNodeDepth, Model.Genotype(image).MaxNodeDepth) << image;
    EXPECT_TRUE(unpacked[image]->PhenotypePrepared) << image;
  }
  std::printf("a grid of %d packs into %zu bytes\n", GridImages, packed.Bytes().size());
}

TEST_F(GenerationHistoryTest, DamagedPackingsAreConversionErrors) {
  const std::vector<TGenotype*>& genotypes = Model.Population().Genotypes->Items();
  const TPackedGenotypes packed = TPackedGenotypes::Pack({genotypes.begin(), genotypes.end()});
  const std::string bytes = packed.Bytes();
  std::string flipped = bytes;
  flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x5A);
  const struct {
    const char* Name;
    int Count;
    std::string Bytes;
  } damaged[] = {
      {"empty", GridImages, ""},
      {"truncated", GridImages, bytes.substr(0, bytes.size() / 2)},
      {"a flipped byte", GridImages, flipped},
      {"one genotype more than packed", GridImages + 1, bytes},
      {"one genotype less than packed", GridImages - 1, bytes},
      {"a size beyond what the bytes can hold", GridImages,
       std::string("\x00\x00\x00\x7f", 4) + bytes.substr(4)},
  };
  for (const auto& row : damaged)
    EXPECT_THROW(TPackedGenotypes::FromBytes(row.Count, row.Bytes).Unpack(&Model.Population()),
                 EConvertError)
        << row.Name;
}

TEST_F(GenerationHistoryTest, APackingAgainstAReferenceIsSmallAndNeedsThatReference) {
  const TGenotype* parent = &Model.Genotype(0);
  const std::string reference = TPackedGenotypes::Raw({parent});
  Press(ScriptedPresses[0]);
  const TGenotype* child = &Model.Genotype(1);
  const TPackedGenotypes whole = TPackedGenotypes::Pack({child});
  const TPackedGenotypes delta = TPackedGenotypes::Pack({child}, reference);
  EXPECT_EQ(delta.Uncompressed(reference), whole.Uncompressed());
  EXPECT_EQ(delta.Unpack(nullptr, reference).front()->AsText(), child->AsText());
  // The stream names its dictionary: without it, or with another, it does not read.
  EXPECT_THROW(delta.Unpack(nullptr), EConvertError);
  EXPECT_THROW(delta.Unpack(nullptr, TPackedGenotypes::Raw({child})), EConvertError);
  EXPECT_LT(delta.Bytes().size(), whole.Bytes().size());
}

// Bytes as a large network packs: random, so that only a reference
// compresses them, and Size long.
std::string RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// A child of Parent as breeding makes one: a few bytes changed and a few
// added all along it.
std::string ChildOf(std::string parent) {
  for (std::size_t at = 100; at < parent.size(); at += 5000) parent[at] ^= 0x55;
  for (std::size_t at = 1000; at < parent.size(); at += 7919) parent.insert(at, "new gene!");
  return parent;
}

struct TDeltaCase {
  const char* Name;
  std::size_t ReferenceSize;
};

// Around the size where a packing against a reference goes in pieces (a
// piece's dictionary, 24 KB), and far beyond zlib's window of 32 KB.
const TDeltaCase DeltaCases[] = {
    {"small", 2000},
    {"just below pieces", 24 << 10},
    {"just in pieces", (24 << 10) + 1},
    {"a piece and a bit", 33000},
    {"large", 400000},
};

class DeltaTest : public ::testing::TestWithParam<TDeltaCase> {};

TEST_P(DeltaTest, AChildPackedAgainstItsParentCostsWhatItsChangesCostAndNeedsThatParent) {
  const std::string parent = RandomBytes(GetParam().ReferenceSize, 1);
  const std::string child = ChildOf(parent);
  const TPackedGenotypes delta = TPackedGenotypes::FromRaw(1, child, parent);
  EXPECT_EQ(delta.Uncompressed(parent), child);
  EXPECT_EQ(delta.RawSize(), child.size());
  // Random bytes compress only against the parent, and all along it.
  EXPECT_LT(delta.Bytes().size(), 1000 + child.size() / 20) << delta.Bytes().size();
  EXPECT_THROW(delta.Uncompressed(), EConvertError);
  EXPECT_THROW(delta.Uncompressed(RandomBytes(parent.size(), 2)), EConvertError);
  EXPECT_THROW(delta.Uncompressed(parent.substr(0, parent.size() - 1)), EConvertError);
  std::string damaged = delta.Bytes();
  damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x5A);
  EXPECT_THROW(TPackedGenotypes::FromBytes(1, damaged).Uncompressed(parent), EConvertError);
  EXPECT_THROW(TPackedGenotypes::FromBytes(1, delta.Bytes() + "x").Uncompressed(parent),
               EConvertError);
}

INSTANTIATE_TEST_SUITE_P(Sizes, DeltaTest, ::testing::ValuesIn(DeltaCases),
                         [](const auto& testInfo) {
                           std::string name;
                           for (const char c : std::string(testInfo.param.Name))
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

TEST_F(GenerationHistoryTest, APackingKeptUncompressedHoldsTheSameGenes) {
  Press(ScriptedPresses[0]);
  const std::vector<TGenotype*>& genotypes = Model.Population().Genotypes->Items();
  const TPackedGenotypes packed = TPackedGenotypes::Pack({genotypes.begin(), genotypes.end()});
  const std::string raw = packed.Uncompressed();
  const TPackedGenotypes kept = TPackedGenotypes::FromRawUncompressed(GridImages, raw);
  EXPECT_NE(kept, packed);
  EXPECT_TRUE(kept.SameGenes(packed));
  EXPECT_EQ(kept.Uncompressed(), raw);
  EXPECT_EQ(kept.RawSize(), raw.size());
  EXPECT_NO_THROW(TPackedGenotypes::CheckRaw(GridImages, raw));
  EXPECT_THROW(TPackedGenotypes::CheckRaw(GridImages + 1, raw), EConvertError);
  EXPECT_THROW(TPackedGenotypes::CheckRaw(GridImages - 1, raw), EConvertError);
  EXPECT_THROW(TPackedGenotypes::CheckRaw(GridImages, raw.substr(0, raw.size() - 1)),
               EConvertError);
  const TPackedGenotypes other = TPackedGenotypes::Pack({genotypes.begin(), genotypes.end() - 1});
  EXPECT_FALSE(kept.SameGenes(other));
}

TEST(GenerationTree, KeepsTheNewestGridsAndTheWholeTree) {
  TGenerationTree tree;
  int node = tree.AddRoot({});
  for (int i = 0; i < TGenerationTree::RecordsKept + 4; ++i) node = tree.AddChild(node, {});
  EXPECT_EQ(tree.Count(), TGenerationTree::RecordsKept + 5);
  for (int old = 0; old < 5; ++old) {
    EXPECT_FALSE(tree.Kept(old)) << old;
    EXPECT_THROW(tree.Record(old), EListError) << old;
  }
  EXPECT_TRUE(tree.Kept(5));
  EXPECT_EQ(tree.Parent(5), 4);
  EXPECT_EQ(tree.Roots(), std::vector<int>{0});
}

TEST(MutationStrength, OnlyItsPositionsConvert) {
  EXPECT_EQ(MutationStrengthFromIndex(1), TMutationStrength::Normal);
  for (const int index : {-1, MutationStrengthCount})
    EXPECT_THROW(MutationStrengthFromIndex(index), EConvertError) << index;
}

// A tree of grids stored elsewhere: root 1 with children 2 and 3, 4 under 3.
class StoredTree : public ::testing::Test {
 protected:
  void SetUp() override {
    Tree.AddRoot(Grid(1));  // The start-up's grid, in memory and stored nowhere.
    std::vector<TStoredGeneration> stored;
    for (const auto& [id, parent] : {std::pair{1, 0}, {2, 1}, {3, 1}, {4, 3}}) {
      stored.push_back({id, parent, TGenerationSummary::Of(Grid(id)), id == 1 ? "First" : ""});
      Disk[id] = Grid(id);
    }
    Tree.AddStored(stored);
    Tree.SetGridSource([this](std::int64_t id) {
      ++Reads;
      if (!Disk.count(id)) throw EConvertError("damaged");
      return Disk.at(id);
    });
  }
  static TRecordedGeneration Grid(int number) {
    TRecordedGeneration grid;
    grid.GenerationNumber = number;
    grid.State.Clicks = {number, 2 * number, 0};
    return grid;
  }
  TGenerationTree Tree;
  std::map<std::int64_t, TRecordedGeneration> Disk;
  int Reads = 0;
};

TEST_F(StoredTree, TakesTheStructureWithoutReadingAGrid) {
  EXPECT_EQ(Reads, 0);
  EXPECT_EQ(Tree.Count(), 5);
  const int root = Tree.NodeStoredAs(1);
  EXPECT_EQ(Tree.Roots(), (std::vector<int>{root, 0})) << "the stored session first";
  EXPECT_EQ(Tree.Heading(root), "First");
  EXPECT_EQ(Tree.Parent(Tree.NodeStoredAs(4)), Tree.NodeStoredAs(3));
  EXPECT_EQ(Tree.ForwardChild(root), Tree.NodeStoredAs(3)) << "the child stored last";
  EXPECT_EQ(Tree.Summary(Tree.NodeStoredAs(4)).State.TotalClicks, 12);
  EXPECT_EQ(Tree.Summary(Tree.NodeStoredAs(4)).State.MostClicked, 1);
  EXPECT_EQ(Reads, 0);
}

TEST_F(StoredTree, ReadsAGridBackOnceAndADamagedOneNotAgain) {
  const int node = Tree.NodeStoredAs(4);
  EXPECT_EQ(Tree.Record(node).GenerationNumber, 4);
  EXPECT_TRUE(Tree.Kept(node));
  EXPECT_EQ(Reads, 1) << "the second ask is answered from the cache";
  Disk.erase(2);
  const int damaged = Tree.NodeStoredAs(2);
  EXPECT_FALSE(Tree.Kept(damaged));
  EXPECT_THROW(Tree.Record(damaged), EListError);
  EXPECT_EQ(Reads, 2);
  // A grid replaced is in memory again, and the stale copy is forgotten.
  TRecordedGeneration left = Tree.Record(node);
  left.State.Clicks = {0, 0, 9};
  Tree.Replace(node, left);
  Tree.SetGridSource(nullptr);
  EXPECT_EQ(Tree.Record(node).State.Clicks, left.State.Clicks);
  EXPECT_EQ(Tree.Summary(node).State.MostClicked, 2);
  EXPECT_FALSE(Tree.Kept(Tree.NodeStoredAs(1))) << "without a source a stored grid is grey";
}

TEST_F(StoredTree, TheCacheOfGridsReadBackStaysSmall) {
  std::vector<TStoredGeneration> chain;
  for (int id = 10; id < 10 + 3 * TGenerationTree::GridsReadBackKept; ++id) {
    chain.push_back({id, id == 10 ? 0 : id - 1, TGenerationSummary::Of(Grid(id)), ""});
    Disk[id] = Grid(id);
  }
  Tree.AddStored(chain);
  for (const auto& generation : chain) Tree.Record(Tree.NodeStoredAs(generation.Stored));
  const int reads = Reads;
  // The newest stay; the first were dropped and are read again.
  Tree.Record(Tree.NodeStoredAs(chain.back().Stored));
  EXPECT_EQ(Reads, reads);
  Tree.Record(Tree.NodeStoredAs(chain.front().Stored));
  EXPECT_EQ(Reads, reads + 1);
}

TEST_F(StoredTree, AReadThatDrawsAndSpendsSpareNodesLeavesBothAsTheyWere) {
  Tree.SetGridSource([](std::int64_t) {
    Random(1000);
    CacheHandler.FreeAll();
    return Grid(0);
  });
  SetSpareNodeCount(25);
  RandomGenerator.SetSeed(99);
  Tree.Record(Tree.NodeStoredAs(3));
  EXPECT_EQ(RandomGenerator.Seed(), 99u);
  EXPECT_EQ(CacheHandler.NodeCache.Count(), 25);
}

}  // namespace
