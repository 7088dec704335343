// The grid follows the window: centred in the black area at every size, and
// scrolled by bars when the window is smaller than the grid, so that every
// image can be reached with the mouse, the wheel and the keyboard. Restart
// fits the number of images to the window again.
#include <QApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <cstdlib>

#include "uGuiTestSupport.h"
#include "uMainWindowFixture.h"

namespace {

class GridFollowsTheWindow : public MainWindowFixture {
 protected:
  QScrollBar* Bar(const char* name) const { return Window->findChild<QScrollBar*>(name); }
  QScrollBar* Horizontal() const { return Bar("ScrollBar_ImagesHorizontal"); }
  QScrollBar* Vertical() const { return Bar("ScrollBar_ImagesVertical"); }
  // What the bars leave of the black area.
  QRect Viewport() const {
    QRect area = Window->Panel_Images->rect();
    if (Vertical()->isVisibleTo(Window.get())) area.setRight(Vertical()->geometry().left() - 1);
    if (Horizontal()->isVisibleTo(Window.get())) area.setBottom(Horizontal()->geometry().top() - 1);
    return area;
  }
  QRect Views() const {
    QRect views;
    for (int index = 0; index < ViewCount(); ++index) views = views.united(View(index).geometry());
    return views;
  }
  bool InSight(int index) const { return Viewport().contains(View(index).geometry()); }
  // The user's restart in a window of that size.
  void RestartAt(QSize size) {
    Window->resize(size);
    Click(Window->Button_Restart);
  }
  // A wheel turned over an image reaches the black area, as an image passes
  // it on (an event sent from here would not be passed on).
  void Wheel(int notches, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* area = Window->Panel_Images;
    const QPoint inside = View(0).geometry().center();
    QWheelEvent wheel(inside, area->mapToGlobal(inside), QPoint(), QPoint(0, -120 * notches),
                      Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(area, &wheel);
  }
};

TEST_F(GridFollowsTheWindow, EveryResizeCentresTheGridAgainWithoutRestarting) {
  const std::vector<std::string> genes = [&] {
    std::vector<std::string> texts;
    for (const TGenotype* genotype : Genotypes()) texts.push_back(genotype->AsText());
    return texts;
  }();
  for (const QSize size : {QSize(1000, 700), QSize(1600, 1000), QSize(800, 620), QSize(771, 581)}) {
    Window->resize(size);
    ASSERT_EQ(ViewCount(), 12) << "resizing keeps the grid";
    EXPECT_FALSE(Horizontal()->isVisibleTo(Window.get()));
    EXPECT_FALSE(Vertical()->isVisibleTo(Window.get()));
    const QRect panel = Window->Panel_Images->rect();
    const QRect views = Views();
    EXPECT_LE(std::abs((views.left() - panel.left()) - (panel.right() - views.right())), 9)
        << size.width() << " wide";
    EXPECT_LE(std::abs((views.top() - panel.top()) - (panel.bottom() - views.bottom())), 9)
        << size.height() << " high";
  }
  // Back at the design size, exactly where the grid was made.
  EXPECT_EQ(View(0).geometry().topLeft(), QPoint(8, 8));
  EXPECT_EQ(View(11).geometry().topLeft(), QPoint(8 + 2 * 218, 8 + 3 * 136));
  std::vector<std::string> after;
  for (const TGenotype* genotype : Genotypes()) after.push_back(genotype->AsText());
  EXPECT_EQ(after, genes);
}

// A restart while maximised, then the window made small again: bars appear,
// and dragging them to their ends brings the last images into sight.
TEST_F(GridFollowsTheWindow, AGridLargerThanTheWindowScrollsToEveryImage) {
  RestartAt(QSize(1400, 900));
  ASSERT_GE(ViewCount(), 30);
  EXPECT_FALSE(Horizontal()->isVisibleTo(Window.get()));
  Window->resize(771, 581);
  ASSERT_TRUE(Horizontal()->isVisibleTo(Window.get()));
  ASSERT_TRUE(Vertical()->isVisibleTo(Window.get()));
  EXPECT_TRUE(InSight(0));
  const int last = ViewCount() - 1;
  EXPECT_FALSE(InSight(last));

  // Each bar as the user drags it to its end.
  for (QScrollBar* bar : {Horizontal(), Vertical()}) {
    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_End);
    EXPECT_EQ(bar->value(), bar->maximum());
  }
  EXPECT_TRUE(InSight(last));
  EXPECT_FALSE(InSight(0));
  // The gap after the last image is in sight too.
  EXPECT_EQ(Viewport().right() - View(last).geometry().right(), ImageGridMargin);
  EXPECT_EQ(Viewport().bottom() - View(last).geometry().bottom(), ImageGridMargin);
  // The bars stay above the images they scroll.
  EXPECT_EQ(Window->Panel_Images->childAt(Vertical()->geometry().center()), Vertical());
  EXPECT_EQ(Window->Panel_Images->childAt(Horizontal()->geometry().center()), Horizontal());

  // A click on an image in sight counts for that image.
  ClickView(last);
  EXPECT_EQ(Window->Model().Clicks(last), 1);
}

TEST_F(GridFollowsTheWindow, TheWheelScrollsDownAndWithAltAcross) {
  RestartAt(QSize(1400, 900));
  Window->resize(771, 581);
  ASSERT_TRUE(Vertical()->isVisibleTo(Window.get()));
  Wheel(1);
  EXPECT_GT(Vertical()->value(), 0);
  EXPECT_EQ(Horizontal()->value(), 0);
  Wheel(100);
  EXPECT_EQ(Vertical()->value(), Vertical()->maximum());
  Wheel(-100);
  EXPECT_EQ(Vertical()->value(), 0);
  Wheel(2, Qt::AltModifier);
  EXPECT_GT(Horizontal()->value(), 0);
  EXPECT_EQ(Vertical()->value(), 0);
}

TEST_F(GridFollowsTheWindow, TheArrowKeysScrollTheImageTheyMoveToIntoSight) {
  RestartAt(QSize(1400, 900));
  Window->resize(771, 581);
  Window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get(), WaitLimitMilliseconds));
  View(0).setFocus(Qt::TabFocusReason);
  const int rows = [&] {
    int count = 1;
    while (count < ViewCount() && View(count).geometry().left() == View(0).geometry().left())
      ++count;
    return count;
  }();
  const int columns = ViewCount() / rows;
  for (int step = 1; step < columns; ++step)
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
  for (int step = 1; step < rows; ++step)
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  const int last = ViewCount() - 1;
  ASSERT_EQ(QApplication::focusWidget(), &View(last));
  EXPECT_TRUE(InSight(last));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
  EXPECT_TRUE(InSight(last - 1));
  // Tab back to the first image brings it into sight as well.
  View(0).setFocus(Qt::TabFocusReason);
  EXPECT_TRUE(InSight(0));
}

TEST_F(GridFollowsTheWindow, RestartFitsTheImagesToTheWindowAgainAndTheBarsGo) {
  RestartAt(QSize(1400, 900));
  const int large = ViewCount();
  Window->resize(771, 581);
  ASSERT_TRUE(Vertical()->isVisibleTo(Window.get()));
  Click(Window->Button_Restart);
  EXPECT_EQ(ViewCount(), 12);
  EXPECT_LT(ViewCount(), large);
  EXPECT_FALSE(Horizontal()->isVisibleTo(Window.get()));
  EXPECT_FALSE(Vertical()->isVisibleTo(Window.get()));
  EXPECT_EQ(View(0).geometry().topLeft(), QPoint(8, 8));
}

}  // namespace
