// The History window after the program started again on its history: the
// earlier session is a tree of its own under its heading, its nodes show
// their thumbnails and captions, and a click on one makes it the grid.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <map>
#include <string>
#include <vector>

#include "fHistory.h"
#include "uGuiTestSupport.h"
#include "uMainWindowFixture.h"
#include "uScratchFolder.h"

namespace {

// Plays a session into a history file, destroys the window, opens a new one on the same file and
// checks what came back. While the session is played, genes and captions are kept under each
// generation's stored id, which the trees of both windows share; NodeStoredAs turns such an id
// into a node of the new tree. StartHistory has to come before the grids are noted, as they are
// filed under the ids it leads to. The last test uses no file: it fills the model with many
// generations and counts the thumbnails drawn per paint.
class HistorySessions : public MainWindowFixture {
 protected:
  std::vector<std::string> Grid() const {
    std::vector<std::string> genes;
    for (const TGenotype* genotype : Genotypes()) genes.push_back(genotype->AsText());
    return genes;
  }
  std::int64_t ShownStored() const {
    return Window->Model().History().Stored(Window->Model().CurrentNode());
  }
  void NewGeneration(int clickedView) {
    ClickView(clickedView);
    Click(Window->Button_NewGeneration);
    // Noted after the press, when the current node is the new grid, so the genes are filed under
    // the child's id and not its parent's.
    Grids[ShownStored()] = Grid();
  }
  TfrmHistory& OpenedWindow() const {
    QTest::keyClick(Window->windowHandle(), Qt::Key_H, Qt::ControlModifier);
    TfrmHistory* history = Window->HistoryWindow();
    // A function that returns a reference cannot use ASSERT, which returns without a value; the
    // exception ends the test before a null pointer is dereferenced.
    if (!history) throw std::runtime_error("Ctrl+H opened no History window");
    EXPECT_TRUE(QTest::qWaitForWindowExposed(history, WaitLimitMilliseconds));
    return *history;
  }
  // The first session: 1-2-3, Back to 2 and a branch 4 beside 3.
  void RecordBranchedSession(const std::string& file) {
    Window->StartHistory(file);
    // The starting grid is not made by NewGeneration, so it is noted here.
    Grids[ShownStored()] = Grid();
    NewGeneration(1);
    NewGeneration(4);
    Click(Window->Button_Back);
    // The click on view 4 is back with grid 2, and view 7 now adds to it; the different rating
    // breeds a branch instead of leading to grid 3 again.
    NewGeneration(7);
    TfrmHistory& history = OpenedWindow();
    const TGenerationTree& tree = Window->Model().History();
    // Nodes without a stored id give 0 and are left out, as they would all share one key.
    for (int node = 0; node < tree.Count(); ++node)
      if (tree.Stored(node) != 0) Captions[tree.Stored(node)] = history.Caption(node);
  }
  // Shown by the stored id of each generation of the first session.
  std::map<std::int64_t, std::vector<std::string>> Grids;
  std::map<std::int64_t, QString> Captions;
};

TEST_F(HistorySessions, TheEarlierSessionIsATreeOfItsOwnAndAClickOnANodeMakesItTheGrid) {
  TScratchFolder folder;
  ASSERT_TRUE(folder.IsCurrent());
  const std::string file = folder.FilePath("history.sqlite").toStdString();
  // Switched on before recording, so that the recorded grids carry the option and the box can be
  // checked against it in the new window.
  Click(Window->cbUseColor);
  ASSERT_TRUE(Window->Model().RenderOptions().UseColor);
  RecordBranchedSession(file);
  ASSERT_EQ(Grids.size(), 4u);

  // The old window is destroyed first. Assignment alone would construct the new window while the
  // old one still existed.
  Window.reset();
  Window = std::make_unique<TfrmVisaro>();
  Window->StartHistory(file);
  TfrmHistory& history = OpenedWindow();
  const TGenerationTree& tree = Window->Model().History();
  ASSERT_EQ(tree.Roots().size(), 2u) << "the earlier session and this one";
  ASSERT_EQ(history.Layout().Headings.size(), 2u);
  EXPECT_LT(history.Layout().Headings[0].Row, history.Layout().Place(tree.Roots()[1]).Row);
  for (const auto& [stored, caption] : Captions)
    EXPECT_EQ(history.Caption(tree.NodeStoredAs(stored)), caption) << stored;

  // The second grid of the first session, read back from the file.
  const auto second = std::next(Grids.begin());
  // The map is sorted by stored id, so its second entry is generation 2, which has generation 1
  // for Back to go to.
  const int node = tree.NodeStoredAs(second->first);
  const QRect cell = history.NodeRect(node);
  // Neither grey (cannot be read) nor waiting for a later paint.
  auto drawn = [&] {
    // Each poll grabs the canvas and thereby paints it, then samples one pixel 52 to the right and
    // 35 down from the cell's corner, as a sign that the thumbnail is there.
    const QColor centre =
        history.Canvas()->grab().toImage().pixelColor(cell.topLeft() + QPoint(52, 35));
    return centre != QColor(Qt::gray) && centre != history.palette().mid().color();
  };
  EXPECT_TRUE(WaitUntil(drawn)) << "a grid of the earlier session has its thumbnail";
  QTest::mouseClick(history.Canvas(), Qt::LeftButton, {}, cell.center());
  EXPECT_EQ(Window->Model().CurrentNode(), node);
  EXPECT_EQ(Grid(), second->second);
  EXPECT_TRUE(Window->cbUseColor->isChecked()) << "the boxes show the grid's options";
  ASSERT_TRUE(Window->Button_Back->isEnabled());
  Click(Window->Button_Back);
  EXPECT_EQ(Grid(), Grids.begin()->second);
  ASSERT_TRUE(Window->Button_Forward->isEnabled());
  Click(Window->Button_Forward);
  EXPECT_EQ(Grid(), second->second);
}

TEST_F(HistorySessions, ContinueGoesOnFromTheLastGridInTheSameTree) {
  TScratchFolder folder;
  ASSERT_TRUE(folder.IsCurrent());
  const std::string file = folder.FilePath("history.sqlite").toStdString();
  RecordBranchedSession(file);
  // The session ended on the branch, so this is grid 4 and not grid 3.
  const std::int64_t last = ShownStored();

  Window.reset();
  Window = std::make_unique<TfrmVisaro>();
  Window->StartHistory(file);
  Click(Window->Button_Continue);
  const TGenerationTree& tree = Window->Model().History();
  EXPECT_EQ(Window->Model().CurrentNode(), tree.NodeStoredAs(last));
  EXPECT_EQ(Grid(), Grids[last]);
  // The number counts the steps from the root, not the recorded grids: the path 1-2-4 makes the
  // fourth grid generation 3.
  EXPECT_EQ(Window->Model().GenerationNumber(), 3);
  ASSERT_TRUE(Window->Button_Back->isEnabled()) << "Back goes into the earlier session";
  ClickView(2);
  Click(Window->Button_NewGeneration);
  EXPECT_EQ(tree.Parent(Window->Model().CurrentNode()), tree.NodeStoredAs(last));
  // The two roots are the earlier session's first grid and the one the new window started with.
  EXPECT_EQ(tree.Roots().size(), 2u) << "no new root for the continued grid";
}

TEST_F(HistorySessions, ZoomedOutThumbnailsAreDrawnAFewAtATime) {
  // Rows of twenty generations, straight through the model.
  for (int row = 0; row < 30; ++row) {
    // Each restart begins a new tree and 19 breedings follow, so 30 rows add 600 generations.
    Window->Model().Restart(ViewCount());
    for (int generation = 1; generation < 20; ++generation) {
      // Breeding needs a rated image; the remainder keeps the index within the grid.
      Window->Model().AddClick(generation % ViewCount());
      Window->Model().NewGeneration();
    }
  }
  TfrmHistory& history = OpenedWindow();
  history.SetZoom(0.25);
  // Lets pending events run first, so that the count below covers only the one repaint, which
  // paints at once.
  QApplication::processEvents();
  const int before = history.ThumbnailRenders();
  history.repaint();
  EXPECT_LE(history.ThumbnailRenders() - before, 16) << "one paint draws a few";
  // A scrolled canvas has a negative position, so its negation is the scroll offset and the
  // rectangle is in canvas coordinates, as NodeRect is. A canvas at y = -300 shows from y = 300.
  const QRect visible(-history.Canvas()->pos(), history.ScrollArea()->viewport()->size());
  int shown = 0;
  for (int node = 0; node < Window->Model().History().Count(); ++node)
    if (visible.intersects(history.NodeRect(node))) ++shown;
  // With at most 16 per paint, 51 thumbnails need at least four paints, so the loop below really
  // tests the later ones.
  ASSERT_GT(shown, 50);
  // The next paints draw the rest, without being asked: each one some more,
  // however slowly they come.
  while (history.ThumbnailRenders() < shown) {
    // The wait starts afresh after each advance, so slow drawing passes and only a standstill
    // fails.
    const int drawn = history.ThumbnailRenders();
    ASSERT_TRUE(WaitUntil([&] { return history.ThumbnailRenders() > drawn; }))
        << "the drawing stopped at " << drawn << " of " << shown;
  }
}

}  // namespace
