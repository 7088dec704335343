// The History window: the tree of the session's generations, a click or
// Enter on a node makes it the grid, the arrows move through the tree; and
// the History button's menu with Back and Forward.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QWheelEvent>
#include <string>
#include <vector>

#include "fHistory.h"
#include "uGuiTestSupport.h"
#include "uMainWindowFixture.h"

namespace {

class HistoryWindow : public MainWindowFixture {
 protected:
  std::vector<std::string> Grid() const {
    std::vector<std::string> genes;
    for (const TGenotype* genotype : Genotypes()) genes.push_back(genotype->AsText());
    return genes;
  }
  void NewGeneration(int clickedView) {
    ClickView(clickedView);
    Click(Window->Button_NewGeneration);
    Grids.push_back(Grid());
  }
  // 0-1-2, then Back to 1 and a branch 3 beside 2; the grid shows 3.
  void MakeBranchedSession() {
    First = Window->Model().CurrentNode();
    Grids.push_back(Grid());
    NewGeneration(1);
    NewGeneration(4);
    Click(Window->Button_Back);
    NewGeneration(7);
  }
  TfrmHistory& OpenedWindow() const {
    QTest::keyClick(Window->windowHandle(), Qt::Key_H, Qt::ControlModifier);
    TfrmHistory* history = Window->HistoryWindow();
    if (!history) throw std::runtime_error("Ctrl+H opened no History window");
    EXPECT_TRUE(QTest::qWaitForWindowExposed(history, WaitLimitMilliseconds));
    return *history;
  }
  QAction* MenuItem(const char* name) const { return Window->findChild<QAction*>(name); }
  // The node of the session's grid K: the start-up made a root before the
  // fixture's restart made this session's.
  int Node(int k) const { return First + k; }
  int First = 0;
  // The grid the session's node K showed.
  std::vector<std::vector<std::string>> Grids;
};

TEST_F(HistoryWindow, ShowsTheTreeAndAClickedNodeBecomesTheGrid) {
  MakeBranchedSession();
  TfrmHistory& history = OpenedWindow();
  EXPECT_FALSE(history.isModal());
  ASSERT_EQ(history.Layout().Places.size(), static_cast<std::size_t>(Node(4)));
  EXPECT_EQ(history.Layout().Columns, 3);
  EXPECT_EQ(history.Layout().Place(Node(3)).Column, history.Layout().Place(Node(2)).Column);
  EXPECT_EQ(history.Layout().Place(Node(3)).Row, history.Layout().Place(Node(2)).Row + 1);
  EXPECT_EQ(history.SelectedNode(), Node(3));

  // The grid that was bred from twice shows the clicks of the later press,
  // which going to it brings back.
  EXPECT_EQ(history.Caption(Node(1)).toStdString(), "2 · 2 clicks");
  EXPECT_EQ(history.Caption(Node(3)).toStdString(), "3 · 0 clicks");
  QTest::mouseClick(history.Canvas(), Qt::LeftButton, {}, history.NodeRect(Node(1)).center());
  int clicks = 0;
  for (int image = 0; image < ViewCount(); ++image) clicks += Window->Model().Clicks(image);
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(Grid(), Grids[1]);
  QTest::mouseClick(history.Canvas(), Qt::LeftButton, {}, history.NodeRect(Node(2)).center());
  EXPECT_EQ(Window->Model().CurrentNode(), Node(2));
  EXPECT_EQ(Grid(), Grids[2]);
  QTest::mouseClick(history.Canvas(), Qt::LeftButton, {}, history.NodeRect(Node(0)).center());
  EXPECT_EQ(Grid(), Grids[0]);
  // The main window's buttons follow the move.
  EXPECT_FALSE(Window->Button_Back->isEnabled());
  EXPECT_TRUE(Window->Button_Forward->isEnabled());
}

TEST_F(HistoryWindow, KeysMoveThroughTheTreeAndEnterMakesTheGrid) {
  MakeBranchedSession();
  TfrmHistory& history = OpenedWindow();
  struct TMove {
    Qt::Key Key;
    int Selected;
  };
  // Left to the parent, Right to the child Forward would show, Up and Down
  // between the branches of a column; no move past an end.
  const TMove moves[] = {{Qt::Key_Left, 1}, {Qt::Key_Right, 3}, {Qt::Key_Up, 2},
                         {Qt::Key_Up, 2},   {Qt::Key_Down, 3},  {Qt::Key_Up, 2},
                         {Qt::Key_Right, 2}};
  for (const TMove& move : moves) {
    QTest::keyClick(&history, move.Key);
    EXPECT_EQ(history.SelectedNode(), Node(move.Selected)) << "after key " << move.Key;
  }
  EXPECT_EQ(Grid(), Grids[3]) << "moving the selection leaves the grid alone";
  QTest::keyClick(&history, Qt::Key_Return);
  EXPECT_EQ(Grid(), Grids[2]);
  EXPECT_EQ(Window->Model().CurrentNode(), Node(2));
}

TEST_F(HistoryWindow, NewGenerationsAppearInAnOpenWindow) {
  TfrmHistory& history = OpenedWindow();
  const std::size_t nodes = history.Layout().Places.size();
  const int shown = Window->Model().CurrentNode();
  NewGeneration(0);
  EXPECT_EQ(history.Layout().Places.size(), nodes + 1);
  EXPECT_EQ(history.SelectedNode(), shown + 1);
  // The main window's Back still works: the handler was chained, not replaced.
  Click(Window->Button_Back);
  EXPECT_EQ(history.SelectedNode(), shown);
  EXPECT_TRUE(Window->Button_Forward->isEnabled());
}

TEST_F(HistoryWindow, ZoomsWithKeysAndCtrlWheel) {
  NewGeneration(0);
  TfrmHistory& history = OpenedWindow();
  const int width = history.Canvas()->width();
  QTest::keyClick(&history, Qt::Key_Plus);
  EXPECT_GT(history.Canvas()->width(), width);
  QTest::keyClick(&history, Qt::Key_Minus);
  QTest::keyClick(&history, Qt::Key_Minus);
  EXPECT_LT(history.Canvas()->width(), width);
  const double zoom = history.Zoom();
  auto wheel = [&](Qt::KeyboardModifiers modifiers) {
    const QPointF at(history.NodeRect(0).center());
    QWheelEvent event(at, history.Canvas()->mapToGlobal(at), QPoint(), QPoint(0, 120),
                      Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(history.Canvas(), &event);
  };
  wheel(Qt::NoModifier);
  EXPECT_EQ(history.Zoom(), zoom) << "a plain wheel scrolls";
  wheel(Qt::ControlModifier);
  EXPECT_GT(history.Zoom(), zoom);
}

TEST_F(HistoryWindow, BackAndForwardMenuEntriesFollowTheButtons) {
  QAction* back = MenuItem("Back1");
  QAction* forward = MenuItem("Forward1");
  ASSERT_TRUE(back && forward && MenuItem("HistoryWindow1"));
  auto followButtons = [&] {
    EXPECT_EQ(back->isEnabled(), Window->Button_Back->isEnabled());
    EXPECT_EQ(forward->isEnabled(), Window->Button_Forward->isEnabled());
  };
  EXPECT_FALSE(back->isEnabled());
  followButtons();
  Grids.push_back(Grid());
  NewGeneration(2);
  EXPECT_TRUE(back->isEnabled());
  followButtons();
  back->trigger();
  EXPECT_EQ(Grid(), Grids[0]);
  EXPECT_TRUE(forward->isEnabled());
  followButtons();
  forward->trigger();
  EXPECT_EQ(Grid(), Grids[1]);
  followButtons();
}

TEST_F(HistoryWindow, AThousandGenerationsOpenWithOnlyTheVisibleThumbnailsRendered) {
  // Straight through the model: the grid need not be drawn a thousand times.
  const int generations = 1000 - Window->Model().History().Count();
  for (int generation = 0; generation < generations; ++generation) {
    Window->Model().AddClick(generation % ViewCount());
    Window->Model().NewGeneration();
  }
  ASSERT_EQ(Window->Model().History().Count(), 1000);
  QElapsedTimer opening;
  opening.start();
  TfrmHistory& history = OpenedWindow();
  history.repaint();
  RecordProperty("OpenAndDrawMilliseconds", static_cast<int>(opening.elapsed()));
  RecordProperty("ThumbnailRenders", history.ThumbnailRenders());
  const int visible = history.ScrollArea()->viewport()->width() / history.NodeRect(0).width() + 2;
  EXPECT_GT(history.ThumbnailRenders(), 0);
  EXPECT_LE(history.ThumbnailRenders(), visible) << "only the visible row's end is drawn";
  // The newest generation is selected and scrolled into view.
  EXPECT_EQ(history.SelectedNode(), 999);
  // Drawn again, the cache answers.
  const int renders = history.ThumbnailRenders();
  history.Canvas()->repaint();
  EXPECT_EQ(history.ThumbnailRenders(), renders);
}

// Zoomed in, a thumbnail is rendered at the size it is shown: the same
// pixels as the image drawn at that size, not the small one stretched. Until
// it is, the small one stands in, a few new ones at each paint.
TEST_F(HistoryWindow, ZoomedInThumbnailsAreDrawnAtTheZoomsSize) {
  MakeBranchedSession();
  TfrmHistory& history = OpenedWindow();
  history.resize(900, 700);
  history.SetZoom(3);
  const int node = Node(1);
  ASSERT_NE(node, Window->Model().CurrentNode());
  const TGenerationTree& tree = Window->Model().History();
  const TRecordedGeneration grid = tree.Record(node);
  const int image = tree.ShownPress(node).MostClicked;
  const QSize size(static_cast<int>(TfrmHistory::ThumbnailWidth * history.Zoom()),
                   static_cast<int>(TfrmHistory::ThumbnailHeight * history.Zoom()));
  TPixelBuffer expected(size.width(), size.height());
  {
    auto genotypes = grid.Genotypes.Unpack(&Window->Population());
    RenderGenotype(*genotypes[static_cast<std::size_t>(image)], expected, 1,
                   Window->Model().Noise(), grid.RenderOptions);
  }
  const QImage wanted =
      QImage(reinterpret_cast<const uchar*>(expected.Bits()), expected.Width(), expected.Height(),
             expected.Width() * static_cast<qsizetype>(4), QImage::Format_RGB32)
          .copy();
  history.SelectNode(node);
  const QRect cell = history.NodeRect(node);
  const int margin = static_cast<int>(10 * history.Zoom());
  // Inside the frame of the selected node.
  const QRect inner(cell.left() + margin + 4, cell.top() + margin + 4, size.width() - 8,
                    size.height() - 8);
  const auto shown = [&] {
    return history.Canvas()->grab(inner).toImage().convertToFormat(QImage::Format_RGB32);
  };
  EXPECT_TRUE(WaitUntil([&] {
    return shown() == wanted.copy(inner.translated(-cell.topLeft() - QPoint(margin, margin)));
  })) << "the thumbnail at the zoom's size";
  // Every zoom draws its own again, a few at each paint.
  const int renders = history.ThumbnailRenders();
  history.SetZoom(1.5);
  history.Canvas()->repaint();
  EXPECT_GT(history.ThumbnailRenders(), renders);
  EXPECT_LE(history.ThumbnailRenders() - renders, 16);
}

}  // namespace
