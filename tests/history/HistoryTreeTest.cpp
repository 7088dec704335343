// Every recorded session comes back into the tree when the program starts
// again: the earlier nodes with their parents, numbers and clicks; Continue
// moves to the recorded node, Back walks into the earlier session, and a New
// Generation from there breeds what the first session bred; reading all this
// from the file draws nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "uHistoryDatabase.h"
#include "uImageEvolutionModel.h"
#include "uNEATRandom.h"
#include "uScratchFolder.h"
#include "uTransferFunctionClasses.h"

namespace {

constexpr int GridImages = 12;

// What a node of the first program showed, by the id it was stored under.
struct TRecordedNode {
  // 0 for a root, as no stored generation has that id.
  std::int64_t Parent = 0;
  TGenerationSummary Summary;
  std::string Genotypes;
  std::vector<int> Clicks;
};

// The whole grid as one string of bytes. Equal strings mean the same genotypes in the same order.
// The pointers belong to the model and are used just for this call.
std::string PackedGrid(const TImageEvolutionModel& model) {
  std::vector<const TGenotype*> genotypes;
  for (int image = 0; image < model.ImageCount(); ++image)
    genotypes.push_back(&model.Genotype(image));
  return TPackedGenotypes::Pack(genotypes).Bytes();
}

std::vector<int> ClicksOf(const TImageEvolutionModel& model) {
  std::vector<int> clicks;
  for (int image = 0; image < model.ImageCount(); ++image) clicks.push_back(model.Clicks(image));
  return clicks;
}

// Two clicks and a breeding, fixed by the generation number: 7 clicks images 7 and 37 % 12 = 1.
// The two always differ, as they would meet only where 4 * generation + 2 is a multiple of 12, and
// that sum is not even a multiple of 4.
void Press(TImageEvolutionModel& model, int generation) {
  model.AddClick(generation % GridImages);
  model.AddClick((generation * 5 + 2) % GridImages);
  model.NewGeneration();
}

class HistoryTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterAllTransferFunctions();
    // Sets the shared generator anew for each test, so that its grids do not depend on the tests
    // before it.
    RandomGenerator.SetSeed(777);
  }
  std::string FileName() const { return Folder.File("history.sqlite"); }

  // One program run on the file: a model and its recorder, from a restart.
  void RunProgram(const std::function<void(TImageEvolutionModel&, THistoryRecorder&)>& session) {
    TImageEvolutionModel model;
    // On a file with earlier sessions this already fills the tree of the model. The Restart after
    // it adds a new root beside them.
    THistoryRecorder recorder(model, std::make_unique<THistoryDatabase>(FileName()));
    model.Restart(GridImages);
    session(model, recorder);
    // The grid left showing may have clicks made after it was recorded. They have to be in its
    // node before the summaries are copied below.
    model.RememberShownGrid();
    const TGenerationTree& tree = model.History();
    for (int node = 0; node < tree.Count(); ++node) {
      // A node without a row in the file has the id 0 and cannot be looked up later.
      if (tree.Stored(node) == 0) continue;
      const int parent = tree.Parent(node);
      // Keyed by the stored id, so a second program on the same file writes the earlier nodes over
      // themselves and adds its own. The key also holds across runs, which a node's place in the
      // tree need not.
      Recorded[tree.Stored(node)] = {parent == TGenerationTree::NoNode ? 0 : tree.Stored(parent),
                                     tree.Summary(node),
                                     std::string(),
                                     {}};
    }
  }
  // Three presses, Back, a branch; the grid left shows a click.
  void BranchedSession(TImageEvolutionModel& model) {
    // Numbers 1 to 4, then back to 3 and a second 4 from click 3 alone: five nodes in all. The
    // last click, on image 8, is never pressed.
    for (int generation = 0; generation < 3; ++generation) Press(model, generation);
    model.GoBack();
    model.ClearClicks();
    model.AddClick(3);
    model.NewGeneration();
    model.AddClick(8);
  }

  TScratchFolder Folder;
  // Filled by RunProgram, and gathered over all the programs one test runs.
  std::map<std::int64_t, TRecordedNode> Recorded;
};

TEST_F(HistoryTreeTest, EveryEarlierGenerationComesBackWithItsParentNumberAndClicks) {
  RunProgram([&](TImageEvolutionModel& model, THistoryRecorder&) { BranchedSession(model); });
  RunProgram([&](TImageEvolutionModel& model, THistoryRecorder&) { Press(model, 7); });
  // Five nodes of the branched session, and two of the second program, its first grid and one
  // press.
  ASSERT_EQ(Recorded.size(), 7u);

  TImageEvolutionModel model;
  THistoryRecorder recorder(model, std::make_unique<THistoryDatabase>(FileName()));
  // This model is never restarted, so the nodes counted below all come from the file.
  const TGenerationTree& tree = model.History();
  ASSERT_EQ(tree.Count(), 7);
  for (const auto& [stored, recorded] : Recorded) {
    // Found by the stored id, then compared through ids again, so the check does not depend on the
    // order in which the nodes were loaded.
    const int node = tree.NodeStoredAs(stored);
    ASSERT_NE(node, TGenerationTree::NoNode) << stored;
    const int parent = tree.Parent(node);
    EXPECT_EQ(parent == TGenerationTree::NoNode ? 0 : tree.Stored(parent), recorded.Parent)
        << stored;
    EXPECT_EQ(tree.Summary(node), recorded.Summary) << stored;
  }
  // Two sessions, two trees, each under its heading, the earlier first.
  const std::vector<int> roots = tree.Roots();
  ASSERT_EQ(roots.size(), 2u);
  // Ids grow with each recording, so the smaller one belongs to the earlier session.
  EXPECT_LT(tree.Stored(roots[0]), tree.Stored(roots[1]));
  for (const int root : roots) EXPECT_EQ(tree.Heading(root).rfind("Session of ", 0), 0u);
  EXPECT_EQ(model.CurrentNode(), TGenerationTree::NoNode) << "loading shows no grid";
}

TEST_F(HistoryTreeTest, ContinueShowsTheLastGridExactlyAndBackWalksIntoTheEarlierSession) {
  std::string left;
  std::vector<int> leftClicks;
  std::vector<std::string> grids;
  RunProgram([&](TImageEvolutionModel& model, THistoryRecorder&) {
    for (int generation = 0; generation < 4; ++generation) {
      // Taken before the press, so grids[0] is number 1 and grids[3] is number 4. The grid of
      // number 5 goes into left.
      grids.push_back(PackedGrid(model));
      Press(model, generation);
    }
    // Two clicks on one image and no breeding after them. Continue must bring back the count of 2
    // and not just the fact of a click.
    model.AddClick(6);
    model.AddClick(6);
    left = PackedGrid(model);
    leftClicks = ClicksOf(model);
  });

  TImageEvolutionModel model;
  THistoryRecorder recorder(model, std::make_unique<THistoryDatabase>(FileName()));
  // As the program starts: the offer is read before the start-up grid is recorded.
  const THistoryGeneration earlier = *recorder.Database().LastGeneration();
  model.Restart(GridImages);
  // The start-up grid is a root of its own. It is remembered to show, at the end, that continuing
  // elsewhere leaves it reachable.
  const int startUp = model.CurrentNode();
  recorder.Continue(earlier);
  EXPECT_EQ(model.CurrentNode(), model.History().NodeStoredAs(earlier.Id));
  EXPECT_EQ(PackedGrid(model), left);
  EXPECT_EQ(ClicksOf(model), leftClicks);
  EXPECT_EQ(model.GenerationNumber(), 5);
  // Every grid of the earlier session is read back from the file.
  for (int generation = 3; generation >= 0; --generation) {
    ASSERT_TRUE(model.CanGoBack()) << generation;
    model.GoBack();
    EXPECT_EQ(PackedGrid(model), grids[static_cast<std::size_t>(generation)]) << generation;
  }
  EXPECT_FALSE(model.CanGoBack());
  // From number 1 forward to number 2, which is grids[1].
  model.GoForward();
  EXPECT_EQ(PackedGrid(model), grids[1]);
  model.GoTo(startUp);
  EXPECT_EQ(model.GenerationNumber(), 1);
}

// Of the numbers 1 to 5, pressed is the row of number 3 and bred is number 4, grown from it by the
// clicks on images 2 and 0. The second program repeats that press, then makes a different one from
// the same grid.
TEST_F(HistoryTreeTest, ANewGenerationAfterContinueIsAChildOfTheRecordedOneAndBreedsTheSame) {
  THistoryGeneration pressed;
  std::string bred;
  std::int64_t bredStored = 0;
  RunProgram([&](TImageEvolutionModel& model, THistoryRecorder& recorder) {
    Press(model, 0);
    Press(model, 1);
    pressed = *recorder.Database().LastGeneration();
    Press(model, 2);
    bred = PackedGrid(model);
    bredStored = recorder.Database().LastGeneration()->Id;
    Press(model, 3);
  });

  TImageEvolutionModel model;
  THistoryRecorder recorder(model, std::make_unique<THistoryDatabase>(FileName()));
  // Counted before anything is pressed: the five rows of the first program. Both later counts are
  // measured against it.
  const std::size_t rows = recorder.Database().TreeRows().size();
  recorder.Continue(pressed);
  {
    // Bred apart from the tree, the same clicks breed the same grid after a
    // restart; the draws of the session stay as they were.
    const TEngineDrawsScope untouched;
    // A model without a recorder, so its breeding cannot reach the file.
    TImageEvolutionModel again;
    again.ContinueFrom(model.History().Record(model.CurrentNode()));
    again.BreedUnrecorded();
    EXPECT_EQ(PackedGrid(again), bred);
  }
  // Pressed in the tree, they go to the grid they bred, and record nothing.
  model.NewGeneration();
  EXPECT_EQ(PackedGrid(model), bred);
  EXPECT_EQ(model.History().Stored(model.CurrentNode()), bredStored);
  EXPECT_EQ(recorder.Database().TreeRows().size(), rows) << "no grid bred twice";

  model.GoBack();
  // A third clicked image beside the 2 and 0 that came with the grid. This makes it another press,
  // so it cannot lead to the grid already bred.
  model.AddClick(9);
  model.NewGeneration();
  const std::vector<THistoryTreeRow> after = recorder.Database().TreeRows();
  ASSERT_EQ(after.size(), rows + 1) << "only the new grid is recorded";
  // The new row hangs under the continued grid and belongs to its session, though another program
  // wrote it.
  EXPECT_EQ(after.back().Parent, pressed.Id);
  EXPECT_EQ(after.back().Session, pressed.Session);
  EXPECT_EQ(model.History().Stored(model.CurrentNode()), after.back().Id);
  // The grid bred by the first program and the one just bred.
  EXPECT_EQ(model.History().Children(model.History().NodeStoredAs(pressed.Id)).size(), 2u);
}

// Each must leave the random generator and the object cache as they were.
struct TQuietRead {
  const char* Name;
  void (*Read)(TImageEvolutionModel& model, const std::string& fileName);
};

const TQuietRead QuietReads[] = {
    {"loading the tree",
     [](TImageEvolutionModel& model, const std::string& fileName) {
       // Making the recorder loads the tree into the model, and the end of the lambda closes the
       // file again.
       THistoryRecorder recorder(model, std::make_unique<THistoryDatabase>(fileName));
     }},
    {"reading grids back",
     [](TImageEvolutionModel& model, const std::string& fileName) {
       THistoryRecorder recorder(model, std::make_unique<THistoryDatabase>(fileName));
       // For a node from the file, Kept is true when its grid can be read back, so the loop puts
       // every recorded grid to that test.
       for (int node = 0; node < model.History().Count(); ++node)
         EXPECT_TRUE(model.History().Kept(node)) << node;
     }},
};

class QuietReadTest : public HistoryTreeTest, public ::testing::WithParamInterface<TQuietRead> {};

TEST_P(QuietReadTest, LeavesTheGeneratorAndTheSpareNodesAsTheyWere) {
  RunProgram([&](TImageEvolutionModel& model, THistoryRecorder&) { BranchedSession(model); });
  TImageEvolutionModel model;
  // Put to use before the measurement, so that the generator has drawn and the cache has had
  // traffic. A read that disturbs either then changes a state in real use.
  model.Restart(GridImages);
  Press(model, 9);
  const std::uint32_t seed = RandomGenerator.Seed();
  const int spareNodes = CacheHandler.NodeCache.Count();
  GetParam().Read(model, FileName());
  EXPECT_EQ(RandomGenerator.Seed(), seed);
  EXPECT_EQ(CacheHandler.NodeCache.Count(), spareNodes);
}

INSTANTIATE_TEST_SUITE_P(FromTheFile, QuietReadTest, ::testing::ValuesIn(QuietReads),
                         [](const auto& info) {
                           // Spaces are not allowed in gtest names, so "loading the tree" becomes
                           // loading_the_tree.
                           std::string name = info.param.Name;
                           for (char& c : name)
                             if (c == ' ') c = '_';
                           return name;
                         });

TEST_F(HistoryTreeTest, AGridThatDoesNotReadStaysGreyAndTheRestRead) {
  std::int64_t damaged = 0;
  RunProgram([&](TImageEvolutionModel& model, THistoryRecorder& recorder) {
    Press(model, 0);
    // The middle of three grids, so that the test can look at a sound parent and a sound child of
    // the damaged one.
    damaged = recorder.Database().LastGeneration()->Id;
    Press(model, 1);
  });
  {
    THistoryDatabase database(FileName());
    TRecordedGeneration grid = database.LoadGeneration(damaged);
    // Leaves 11 clicks for 12 images.
    grid.State.Clicks.pop_back();
    // Clicks for another number of images than the grid holds do not read.
    database.UpdateGeneration(damaged, grid);
  }
  TImageEvolutionModel model;
  THistoryRecorder recorder(model, std::make_unique<THistoryDatabase>(FileName()));
  const int node = model.History().NodeStoredAs(damaged);
  EXPECT_FALSE(model.History().Kept(node));
  // Asking whether the grid is there gives false, while asking for the grid itself throws.
  EXPECT_THROW(model.History().Record(node), EListError);
  EXPECT_TRUE(model.History().Kept(model.History().Parent(node)));
  EXPECT_TRUE(model.History().Kept(model.History().Children(node).front()));
}

// Each case has a first program that leaves real work and a later one that starts on the same
// file. A later start without click or press must leave the offer at the earlier work; otherwise
// the offer is the later program's last grid.
TEST_F(HistoryTreeTest, TheOfferPassesOverAStartUpGridLeftUntouched) {
  struct TLaterRun {
    const char* Name;
    void (*Session)(TImageEvolutionModel& model);
    bool Offered;
  };
  const TLaterRun laterRuns[] = {
      {"started and quit", [](TImageEvolutionModel&) {}, false},
      {"one click", [](TImageEvolutionModel& model) { model.AddClick(4); }, true},
      {"one generation", [](TImageEvolutionModel& model) { Press(model, 5); }, true},
  };
  for (const TLaterRun& later : laterRuns) {
    // Each case needs a file without the sessions of the case before. The recorder of that round
    // is closed by now.
    std::filesystem::remove(FileName());
    std::int64_t worked = 0;
    std::int64_t last = 0;
    RunProgram([&](TImageEvolutionModel& model, THistoryRecorder& recorder) {
      BranchedSession(model);
      worked = recorder.Database().LastGeneration()->Id;
    });
    RunProgram([&](TImageEvolutionModel& model, THistoryRecorder& recorder) {
      later.Session(model);
      // For the first two cases this is the start-up grid itself, for the third the grid bred from
      // it.
      last = recorder.Database().LastGeneration()->Id;
    });
    TImageEvolutionModel model;
    THistoryRecorder recorder(model, std::make_unique<THistoryDatabase>(FileName()));
    ASSERT_TRUE(recorder.LeftOff()) << later.Name;
    EXPECT_EQ(recorder.LeftOff()->Id, later.Offered ? last : worked) << later.Name;
  }
}

TEST_F(HistoryTreeTest, AGridOlderThanTheNewestKeptInMemoryIsReadBackFromTheFile) {
  TImageEvolutionModel model;
  THistoryRecorder recorder(model, std::make_unique<THistoryDatabase>(FileName()));
  model.Restart(GridImages);
  const std::string first = PackedGrid(model);
  // With the first grid this makes RecordsKept + 3 grids, more than are kept in memory, so the
  // root has to come from the file.
  for (int generation = 0; generation < TGenerationTree::RecordsKept + 2; ++generation)
    Press(model, generation);
  const std::string last = PackedGrid(model);
  const int root = model.History().Roots().front();
  EXPECT_TRUE(model.History().Kept(root)) << "read back, not grey";
  model.GoTo(root);
  EXPECT_EQ(PackedGrid(model), first);
  // The clicks of the first press, made on images 0 and 2 after the grid was first recorded.
  EXPECT_EQ(ClicksOf(model), (std::vector<int>{1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // Nodes are added at the end, so the highest index is the grid of the last press.
  model.GoTo(model.History().Count() - 1);
  EXPECT_EQ(PackedGrid(model), last);
}

TEST(HistoryTreeRows, ReadTheClicksOfAStateTextAndNothingOfABrokenOne) {
  struct TClicksCase {
    const char* Text;
    std::vector<int> Clicks;
  };
  // The number after the word is how many clicks follow. Three announced and two given, a negative
  // number, another word or no text at all must each give no clicks, not a part of them.
  const TClicksCase cases[] = {
      {"clicks 3 1 0 2\nlocks 3 0 0 0\n", {1, 0, 2}},
      {"clicks 0\nlocks 0\n", {}},
      {"clicks 3 1 0", {}},
      {"locks 3 1 0 2", {}},
      {"clicks -1", {}},
      {"", {}},
  };
  for (const TClicksCase& row : cases)
    EXPECT_EQ(ClicksOfStateText(row.Text), row.Clicks) << row.Text;
  const TGenerationPress press{{0, 4, 1}, {false, true, false}, TMutationStrength::Wild, {}, {}};
  // Goes through the writer and back, so that the text read here is the text the program writes.
  EXPECT_EQ(ClicksOfStateText(GenerationPressText(press)), press.Clicks);
}

}  // namespace
