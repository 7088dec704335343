// Moving through the history from the main window: Back undoes a restart
// however it was made, New Generation pressed again with the same clicks goes
// to the grid it bred, and the window shows the number of the grid shown.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <string>
#include <vector>

#include "uGuiTestSupport.h"
#include "uMainWindowFixture.h"
#include "uRowNames.h"

namespace {

// Moves through the history with the window's own buttons and compares snapshots of the grid:
// genes, pictures, badges, option boxes and the generation label. A test rates images by clicking
// them, leaves the grid by breeding or restarting, then expects Back and Forward to bring the
// snapshots back. The helpers read what the window shows at that moment, so a snapshot has to be
// taken before the press that replaces the grid. Where equal genes could also mean a second,
// identical grid, the tests compare the model's current node and node count.
class HistoryMoves : public MainWindowFixture {
 protected:
  std::vector<TPixelBuffer> Pictures() const {
    std::vector<TPixelBuffer> pictures;
    for (int index = 0; index < ViewCount(); ++index) pictures.push_back(View(index).Bitmap());
    return pictures;
  }
  // Use Color, Coords, Perlin Noise.
  std::vector<bool> Boxes() const {
    return {Window->cbUseColor->isChecked(), Window->cbCoords->isChecked(),
            Window->cbPerlinNoise->isChecked()};
  }
  QString GenerationShown() const { return Window->Label_GenerationNumber->text(); }
};

struct TRestartWay {
  const char* Name;
  // Object name by which the test finds the button or check box.
  const char* Control;
};
// Puts the row's name into failure messages instead of its bytes.
void PrintTo(const TRestartWay& row, std::ostream* out) {
  *out << row.Name;
}

class ARestart : public HistoryMoves, public ::testing::WithParamInterface<TRestartWay> {};

TEST_P(ARestart, IsUndoneByBackWithTheGridItsClicksAndItsOptions) {
  ClickView(2);
  Click(Window->Button_NewGeneration);
  // These clicks have bred nothing when the restart comes, so Back can only show them if the
  // restart kept them with the grid.
  ClickView(5, 2);
  const std::vector<std::string> before = GridGenes();
  const std::vector<int> badges = Badges();
  const std::vector<bool> boxes = Boxes();
  EXPECT_EQ(GenerationShown(), "Generation 2");

  // QAbstractButton covers both the push button and the check boxes. A click on a check box
  // changes its option and restarts at once.
  Click(Window->findChild<QAbstractButton*>(GetParam().Control));
  const std::vector<std::string> restarted = GridGenes();
  const std::vector<bool> restartedBoxes = Boxes();
  EXPECT_NE(restarted, before);
  EXPECT_EQ(GenerationShown(), "Generation 1");
  ASSERT_TRUE(Window->Button_Back->isEnabled()) << "Back undoes the restart";

  Click(Window->Button_Back);
  EXPECT_EQ(GridGenes(), before);
  EXPECT_EQ(Badges(), badges);
  EXPECT_EQ(Boxes(), boxes) << "the option boxes follow";
  // The model is asked too, since a box could be set without the option behind it. Entry 0 is Use
  // Color.
  EXPECT_EQ(Window->Model().RenderOptions().UseColor, boxes[0]);
  EXPECT_EQ(GenerationShown(), "Generation 2");
  // Back again goes on into the grid before it; Forward comes back.
  ASSERT_TRUE(Window->Button_Back->isEnabled());
  ASSERT_TRUE(Window->Button_Forward->isEnabled()) << "Forward makes the restart again";
  Click(Window->Button_Forward);
  EXPECT_EQ(GridGenes(), restarted);
  // In the check box rows one option differs between the two grids, so Forward has to switch it
  // over again.
  EXPECT_EQ(Boxes(), restartedBoxes);
}

INSTANTIATE_TEST_SUITE_P(Ways, ARestart,
                         ::testing::Values(TRestartWay{"Restart", "Button_Restart"},
                                           TRestartWay{"Use Color", "cbUseColor"},
                                           TRestartWay{"Coords", "cbCoords"},
                                           TRestartWay{"Perlin Noise", "cbPerlinNoise"}),
                         NameOfRow());

TEST_F(HistoryMoves, ARestartIntoAnotherNumberOfImagesLeavesBackDisabled) {
  Window->resize(1100, 800);
  Click(Window->Button_Restart);
  ASSERT_NE(ViewCount(), 12);
  EXPECT_FALSE(Window->Button_Back->isEnabled()) << "the grid before does not fit the panel";
  // At the first size again, the restart makes a smaller grid whose predecessor is the large one.
  // Back stays disabled although a grid of 12 was shown earlier.
  Window->resize(771, 581);
  Click(Window->Button_Restart);
  EXPECT_FALSE(Window->Button_Back->isEnabled());
}

TEST_F(HistoryMoves, TheSamePressAfterBackGoesToTheGridItBredAndAddsNoBranch) {
  ClickView(1);
  ClickView(8, 2);
  Click(Window->Button_NewGeneration);
  const std::vector<std::string> bred = GridGenes();
  const std::vector<TPixelBuffer> pictures = Pictures();
  // Node and count are noted so that going back to the same node can be told from breeding an
  // equal grid beside it.
  const int child = Window->Model().CurrentNode();
  const int nodes = Window->Model().History().Count();
  Click(Window->Button_Back);
  // No clicks are made here: Back has restored 1 on view 1 and 2 on view 8, so the press repeats
  // the same rating.
  Click(Window->Button_NewGeneration);
  EXPECT_EQ(Window->Model().CurrentNode(), child);
  EXPECT_EQ(Window->Model().History().Count(), nodes);
  EXPECT_EQ(GridGenes(), bred);
  EXPECT_EQ(Pictures(), pictures);
  EXPECT_EQ(GenerationShown(), "Generation 2");
  // Other clicks breed a branch beside it.
  Click(Window->Button_Back);
  // This click comes on top of the restored ones, which makes the rating differ and adds exactly
  // one node.
  ClickView(3);
  Click(Window->Button_NewGeneration);
  EXPECT_EQ(Window->Model().History().Count(), nodes + 1);
}

TEST_F(HistoryMoves, TheGenerationNumberFollowsTheGridShown) {
  EXPECT_EQ(GenerationShown(), "Generation 1");
  for (int generation = 2; generation <= 4; ++generation) {
    ClickView(generation);
    Click(Window->Button_NewGeneration);
    EXPECT_EQ(GenerationShown(), QString("Generation %1").arg(generation));
  }
  Click(Window->Button_Back);
  EXPECT_EQ(GenerationShown(), "Generation 3");
  Click(Window->Button_Forward);
  EXPECT_EQ(GenerationShown(), "Generation 4");
  // A failed press changes nothing.
  TErrorBoxes boxes;
  // The grid of generation 4 has not been clicked, so there is nothing to breed from and the press
  // ends in one error box.
  Click(Window->Button_NewGeneration);
  EXPECT_EQ(boxes.Texts.size(), 1);
  EXPECT_EQ(GenerationShown(), "Generation 4");
}

}  // namespace
