// The clicks on view: badges over the images, Clear Clicks, the grid driven
// from the keyboard, and the commands that bring back the fitness monitor
// and show what the program is.
#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <vector>

#include "uFavoritesStore.h"
#include "uGuiTestSupport.h"
#include "uMainWindowFixture.h"

namespace {

// Drives the image grid with key and mouse events and reads the outcome back from the views: the
// count in Tag, the badge text and the grabbed pixels. Keys go to whichever widget holds the
// application's focus, so the set-up first waits until the window is active. A test then puts the
// focus on one view, sends keys that follow the focus as it moves, and compares the focused index
// or the counts. Two parameterised fixtures reuse these helpers for the arrow keys and for the
// keys that open an image's menu.
class GridKeyboard : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    Window->activateWindow();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no keys are sent while
    // another window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get(), WaitLimitMilliseconds));
  }

  // Gives the grid the focus as Tab does, on view Index.
  void FocusView(int index) {
    View(index).setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), &View(index));
  }
  void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // The focus widget is asked for at each press, so a key after an arrow goes to the view the
    // arrow moved to. The cast is needed because a plain int would convert to keyClick's char
    // overload and lose the high bits: Qt::Key_Right, 0x01000014, would become 0x14.
    QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), modifiers);
  }
  int FocusedView() const {
    for (int i = 0; i < ViewCount(); ++i)
      if (QApplication::focusWidget() == &View(i)) return i;
    // No view index is negative, so focus outside the grid fails a comparison with an expected
    // view.
    return -1;
  }
  std::vector<int> Clicks() const {
    std::vector<int> counts;
    for (int i = 0; i < ViewCount(); ++i) counts.push_back(View(i).Tag);
    return counts;
  }
  // What the view shows on the screen, badge and focus frame included.
  QImage OnScreen(int index) { return View(index).grab().toImage().convertToFormat(QImage::Format_ARGB32); }
};

TEST_F(GridKeyboard, BadgeShowsTheClicksOverTheImageAndLeavesThePixelsAlone) {
  const TPixelBuffer pixels = View(2).Bitmap();
  const QImage unclicked = OnScreen(2);
  EXPECT_EQ(View(2).BadgeText(), "") << "hidden at 0";
  ClickView(2, 2);
  EXPECT_EQ(View(2).BadgeText(), QString::fromUtf8("\u00D72"));
  EXPECT_NE(OnScreen(2), unclicked) << "the badge is painted";
  EXPECT_EQ(View(2).Bitmap(), pixels) << "but not into the image";
  ChooseFromContextMenu(&View(2), Window->RaiseFitness1);
  EXPECT_EQ(View(2).BadgeText(), QString::fromUtf8("\u00D73"));
  // Two clicks and one raise made 3, so three lowerings end exactly at 0, where the badge must
  // vanish and the screen match the first grab again.
  for (int i = 0; i < 3; ++i) ChooseFromContextMenu(&View(2), Window->LowerFitness1);
  EXPECT_EQ(View(2).BadgeText(), "");
  EXPECT_EQ(OnScreen(2), unclicked);
}

TEST_F(GridKeyboard, ClearClicksSetsEveryCountToZero) {
  ClickView(0, 2);
  ClickView(5);
  ClickView(11, 4);
  // The menu is opened over view 3, which has no clicks, to show that the command reaches the
  // whole grid and not just the image under the pointer.
  ChooseFromContextMenu(&View(3), Window->ClearClicks1);
  EXPECT_EQ(Clicks(), std::vector<int>(12, 0));
  for (int i = 0; i < ViewCount(); ++i) EXPECT_EQ(View(i).BadgeText(), "") << i;
}

struct TKeyCase {
  const char* Name;
  int Start;
  std::vector<int> Keys;
  // Index of the view that must hold the focus after all Keys were pressed in order.
  int Focused;
};
// GoogleTest finds this by argument-dependent lookup and prints the row's name in place of its raw
// bytes.
void PrintTo(const TKeyCase& row, std::ostream* out) { *out << row.Name; }

class GridArrows : public GridKeyboard, public ::testing::WithParamInterface<TKeyCase> {};

// The grid is 3 columns of 4 rows, numbered column by column.
TEST_P(GridArrows, MoveTheFocusFrameFromImageToImage) {
  FocusView(GetParam().Start);
  for (int key : GetParam().Keys) Press(key);
  EXPECT_EQ(FocusedView(), GetParam().Focused);
  EXPECT_EQ(Clicks(), std::vector<int>(12, 0)) << "arrows add no clicks";
}

// A view's index is column * 4 + row. From 4 (column 1, row 0) the first Right reaches 8 and the
// other two stay there. From 2, Down reaches 3 and stops instead of running on to 4, the top of
// the next column. From 11, Left gives 7 and Up gives 6.
INSTANTIATE_TEST_SUITE_P(
    Keys, GridArrows,
    ::testing::Values(TKeyCase{"RightGoesToTheNextColumn", 0, {Qt::Key_Right}, 4},
                      TKeyCase{"DownGoesToTheNextRow", 0, {Qt::Key_Down, Qt::Key_Down}, 2},
                      TKeyCase{"StopsAtTheRightEdge", 4, {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right}, 8},
                      TKeyCase{"StopsAtTheBottom", 2, {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}, 3},
                      TKeyCase{"LeftAndUpFromTheLastImage", 11, {Qt::Key_Left, Qt::Key_Up}, 6}));

// View 0 gets 2. Right moves to view 4, where one Space and two Backspaces end at 0. Down moves to
// view 5, where three Spaces and one Backspace leave 2.
TEST_F(GridKeyboard, SpaceAndBackspaceGiveTheCountsNewGenerationUses) {
  FocusView(0);
  Press(Qt::Key_Space);
  Press(Qt::Key_Space);
  Press(Qt::Key_Right);
  Press(Qt::Key_Space);
  Press(Qt::Key_Backspace);
  Press(Qt::Key_Backspace);  // not below 0
  Press(Qt::Key_Down);
  for (int i = 0; i < 3; ++i) Press(Qt::Key_Space);
  Press(Qt::Key_Backspace);
  EXPECT_EQ(View(0).BadgeText(), QString::fromUtf8("\u00D72"));
  EXPECT_EQ(View(4).BadgeText(), "");
  EXPECT_EQ(View(5).BadgeText(), QString::fromUtf8("\u00D72"));
  // Copied before Enter, because breeding resets the counts on the views.
  const std::vector<int> shown = Clicks();
  // Enter from the grid presses New Generation, as it does elsewhere.
  Press(Qt::Key_Return);
  // After the breeding the rated grid is found in OldGenotypes, in view order, with each count as
  // its Fitness.
  const TGenotypeList& evaluated = *Window->Population().OldGenotypes;
  ASSERT_EQ(evaluated.Count(), 12);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(evaluated[i]->Fitness, shown[static_cast<std::size_t>(i)]) << i;
  EXPECT_EQ(Clicks(), std::vector<int>(12, 0)) << "the badges go with the counts";
}

class GridMenuKey : public GridKeyboard,
                    public ::testing::WithParamInterface<std::pair<int, Qt::KeyboardModifiers>> {};

TEST_P(GridMenuKey, OpensTheFocusedImagesMenu) {
  FocusView(6);
  QMenu* shownMenu = nullptr;
  bool looked = false;
  // Queued before the key press, so that it still runs if the menu holds up Press in an event loop
  // of its own. Closing the menu at the end lets such a loop return.
  QTimer::singleShot(0, [&] {
    looked = true;
    shownMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (shownMenu) shownMenu->activateWindow();
    if (shownMenu) Window->RaiseFitness1->trigger();
    if (shownMenu) shownMenu->close();
  });
  Press(GetParam().first, GetParam().second);
  // The callback refers to locals of this test, so it must have run before they go out of scope.
  EXPECT_TRUE(WaitUntil([&] { return looked; }));
  EXPECT_EQ(shownMenu, Window->PopupMenu_Image);
  // The menu's position is in screen coordinates and a view's geometry in its parent's, hence the
  // mapping. The fallback point avoids a null dereference when no menu opened.
  EXPECT_TRUE(View(6).geometry().contains(View(6).parentWidget()->mapFromGlobal(shownMenu ? shownMenu->pos() : QPoint())));
  EXPECT_EQ(View(6).Tag, 1) << "the menu acts on the focused image";
}

INSTANTIATE_TEST_SUITE_P(Keys, GridMenuKey,
                         ::testing::Values(std::pair<int, Qt::KeyboardModifiers>{Qt::Key_Menu, Qt::NoModifier},
                                           std::pair<int, Qt::KeyboardModifiers>{Qt::Key_F10, Qt::ShiftModifier}));

TEST_F(GridKeyboard, FitnessMonitorComesBackFromTheButtonAndTheShortcut) {
  auto* monitor = dynamic_cast<QWidget*>(Window->Population().FitnessMonitor);
  ASSERT_NE(monitor, nullptr);
  monitor->hide();
  Click(Window->Button_FitnessMonitor);
  EXPECT_TRUE(monitor->isVisible());
  monitor->hide();
  // Showing the monitor may have made it the active window, and the shortcut needs the main window
  // to be active.
  Window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get(), WaitLimitMilliseconds));
  QTest::keyClick(Window->windowHandle(), Qt::Key_M, Qt::ControlModifier);
  // A button's shortcut presses it visibly, which takes a moment.
  EXPECT_TRUE(WaitUntil([&] { return monitor->isVisible(); }));
}

TEST_F(GridKeyboard, AboutNamesTheProgramItsVersionAndLicence) {
  QString text;
  // Set up before the trigger, since the modal box would otherwise wait for an answer. The
  // callback writes to a local by reference, so its timer is deleted before the test ends.
  QTimer* answer = AnswerModal<QMessageBox>([&](QMessageBox& box) {
    text = box.text();
    box.accept();
  });
  Window->About1->trigger();
  delete answer;
  EXPECT_TRUE(text.contains("Visaro")) << text.toStdString();
  EXPECT_TRUE(text.contains(QRegularExpression("\\b\\d+\\.\\d+"))) << "a version";
  EXPECT_TRUE(text.contains("GPL-3.0-or-later"));
  EXPECT_TRUE(text.contains("NEAT"));
  // The box's text is HTML, so the path is looked for in escaped form: an ampersand in a folder
  // name appears there as an entity.
  EXPECT_TRUE(text.contains(QString::fromStdString(FavoritesStorePath()).toHtmlEscaped()))
      << "the favourites file in use";
}

}  // namespace
