// The grid shown, as the user moves and works on it: a press repeated goes
// to the child it bred, Back undoes the restarts made as one step, and the
// grid comes back as it was left, with its clicks, locks, strength and draws.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "uImageEvolutionModel.h"
#include "uNEATMisc.h"
#include "uNEATRandom.h"
#include "uTransferFunctionClasses.h"

namespace {

constexpr int GridImages = 12;

using TGrid = std::vector<std::string>;

class ShownGridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterGaussianTransferFunction();
    CacheHandler.FreeAll();
    RandomGenerator.SetSeed(20270101);
    Model.OnShownGridChanged = [this](TShownChange change) { Changes.push_back(change); };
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
  void Press(int image) {
    Model.AddClick(image);
    Model.NewGeneration();
  }
  // A restart as the window's Restart button makes it.
  void UndoableRestart(int images = GridImages) {
    const TImageEvolutionModel::TRestartsAsOne undoable(Model);
    Model.Restart(images);
  }

  TImageEvolutionModel Model;
  std::vector<TShownChange> Changes;
};

TEST_F(ShownGridTest, APressRepeatedAfterBackGoesToTheChildItBredAndAddsNoBranch) {
  Press(3);
  Press(5);
  const TGrid bred = Grid();
  const int child = Model.CurrentNode();
  const int nodes = Model.History().Count();
  Model.GoBack();
  Model.NewGeneration();
  EXPECT_EQ(Model.CurrentNode(), child);
  EXPECT_EQ(Grid(), bred);
  EXPECT_EQ(Model.History().Count(), nodes) << "no duplicate branch";
  // As Forward leaves it: nothing was bred.
  const std::uint32_t seed = RandomGenerator.Seed();
  Model.GoBack();
  Model.GoForward();
  EXPECT_EQ(RandomGenerator.Seed(), seed);

  // Other clicks breed a branch; the first press, made again, goes back to
  // its own child, whichever Forward went to last.
  Model.GoBack();
  Model.AddClick(9);
  Model.NewGeneration();
  const int branch = Model.CurrentNode();
  EXPECT_NE(branch, child);
  EXPECT_EQ(Model.History().Count(), nodes + 1);
  Model.GoBack();
  Model.RemoveClick(9);
  Model.NewGeneration();
  EXPECT_EQ(Model.CurrentNode(), child);
  Model.GoBack();
  Model.AddClick(9);
  Model.NewGeneration();
  EXPECT_EQ(Model.CurrentNode(), branch);
  EXPECT_EQ(Model.History().Count(), nodes + 1);
}

TEST_F(ShownGridTest, ThePressOfAnotherStrengthOrLockBreedsABranch) {
  Press(2);
  const int child = Model.CurrentNode();
  struct TChange {
    const char* Name;
    void (*Apply)(TImageEvolutionModel& model);
  };
  const TChange changes[] = {
      {"a lock", [](TImageEvolutionModel& model) { model.SetLocked(7, true); }},
      {"the strength",
       [](TImageEvolutionModel& model) { model.SetMutationStrength(TMutationStrength::Wild); }},
  };
  for (const TChange& change : changes) {
    Model.GoTo(child);
    Model.GoBack();
    change.Apply(Model);
    Model.NewGeneration();
    EXPECT_NE(Model.CurrentNode(), child) << change.Name;
    EXPECT_EQ(Model.History().Parent(Model.CurrentNode()), Model.History().Parent(child))
        << change.Name;
  }
}

TEST_F(ShownGridTest, BackUndoesARestartWithTheGridItsOptionsAndClicksAsLeft) {
  Press(4);
  Model.AddClick(1);
  Model.AddClick(1);
  Model.SetLocked(6, true);
  const TGrid before = Grid();
  const int left = Model.CurrentNode();
  const std::vector<int> clicks = Clicks();
  const TRenderOptions options = Model.RenderOptions();

  TRenderOptions colour = options;
  colour.UseColor = true;
  Model.SetRenderOptions(colour);
  UndoableRestart();
  const TGrid restarted = Grid();
  const int root = Model.CurrentNode();
  EXPECT_EQ(Model.History().Parent(root), TGenerationTree::NoNode) << "a root of its own";
  ASSERT_TRUE(Model.CanGoBack());
  EXPECT_EQ(Model.BackNode(), left);
  Model.GoBack();
  EXPECT_EQ(Model.CurrentNode(), left);
  EXPECT_EQ(Grid(), before);
  EXPECT_EQ(Clicks(), clicks);
  EXPECT_TRUE(Model.Locked(6));
  EXPECT_EQ(Model.RenderOptions().UseColor, false);
  // Forward makes the restart again: the very same grid.
  ASSERT_TRUE(Model.CanGoForward());
  Model.GoForward();
  EXPECT_EQ(Model.CurrentNode(), root);
  EXPECT_EQ(Grid(), restarted);
  EXPECT_TRUE(Model.RenderOptions().UseColor);
  // The grid left remembers its clicks in the tree as well.
  EXPECT_EQ(Model.History().Summary(left).State.TotalClicks, 2);
}

TEST_F(ShownGridTest, RestartsMadeAsOneStepAreUndoneAtOnceAndOthersNotAtAll) {
  Press(0);
  const int before = Model.CurrentNode();
  {
    // A favourite that switches two boxes restarts twice.
    const TImageEvolutionModel::TRestartsAsOne step(Model);
    UndoableRestart();
    UndoableRestart();
  }
  Model.GoBack();
  EXPECT_EQ(Model.CurrentNode(), before) << "past the grid nobody saw";
  // A restart outside such a step (the start-up) has nothing to go back to.
  Model.Restart(GridImages);
  EXPECT_FALSE(Model.CanGoBack());
  EXPECT_EQ(Model.BackNode(), TGenerationTree::NoNode);
  // Nor does a restart back into another size go back to a grid it cannot show.
  UndoableRestart(GridImages + 4);
  EXPECT_EQ(Model.ImageCount(), GridImages + 4);
  Model.GoBack();
  EXPECT_EQ(Model.ImageCount(), GridImages) << "the model shows any size; the window refuses";
}

TEST_F(ShownGridTest, AGridLeftAndComeBackToAsLeftBreedsAsIfNeverLeft) {
  Press(2);
  Press(8);
  Model.GoBack();
  Model.AddClick(11);
  Model.SetLocked(4, true);
  Model.SetMutationStrength(TMutationStrength::Gentle);
  const int node = Model.CurrentNode();
  const TGenerationPress left = Model.LeftOffPress();
  const std::vector<int> clicks = Clicks();

  // What pressing there would have bred, taken apart from the tree's draws.
  TGrid expected;
  {
    const TEngineDrawsScope untouched;
    TImageEvolutionModel again;
    TRecordedGeneration grid = Model.History().Record(node);
    grid.State = left;
    grid.BredBy.reset();
    again.ContinueFrom(grid);
    again.BreedUnrecorded();
    for (int image = 0; image < again.ImageCount(); ++image)
      expected.push_back(again.Genotype(image).AsText());
  }

  Model.GoTo(0);
  RandomGenerator.SetSeed(12345);
  Model.GoToAsLeft(node, left);
  EXPECT_EQ(Model.CurrentNode(), node);
  EXPECT_EQ(Clicks(), clicks);
  EXPECT_TRUE(Model.Locked(4));
  EXPECT_EQ(Model.MutationStrength(), TMutationStrength::Gentle);
  Model.NewGeneration();
  EXPECT_EQ(Grid(), expected);
}

TEST_F(ShownGridTest, APressLeftThatDoesNotFitTheGridShowsItAsGoToDoes) {
  Press(2);
  Press(3);
  TGenerationPress damaged = Model.LeftOffPress();
  damaged.Clicks.push_back(1);
  Model.GoBack();
  const std::vector<int> shown = Clicks();
  Model.GoForward();
  Model.GoToAsLeft(1, damaged);
  EXPECT_EQ(Model.CurrentNode(), 1);
  EXPECT_EQ(Clicks(), shown);
}

TEST_F(ShownGridTest, ClicksLocksStrengthBreedingsAndEditsAreWorkMovesAreNot) {
  Changes.clear();
  Model.AddClick(1);
  Model.AddClick(1);
  Model.RemoveClick(1);
  Model.SetLocked(2, true);
  Model.SetLocked(2, true);
  Model.SetMutationStrength(TMutationStrength::Wild);
  const std::vector<TShownChange> worked(5, TShownChange::scWorkedOn);
  EXPECT_EQ(Changes, worked) << "one for each change, none for what changes nothing";
  Changes.clear();
  Model.NewGeneration();
  EXPECT_EQ(Changes, std::vector<TShownChange>{TShownChange::scWorkedOn})
      << "the evaluation taking the clicks is part of the breeding";
  Changes.clear();
  Model.GoBack();
  Model.GoForward();
  Model.Restart(GridImages);
  EXPECT_EQ(Changes, std::vector<TShownChange>(3, TShownChange::scMoved));
  Changes.clear();
  Model.Genotype(0).ConnectList[0]->Weight += 1;
  Model.GenotypesEdited();
  EXPECT_EQ(Changes, std::vector<TShownChange>{TShownChange::scWorkedOn});
}

}  // namespace
