// Picking an image for the zoom window or God Mode, and cancelling the pick.
#include <QApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>

#include "fGodMode.h"
#include "fZoomImage.h"
#include "uGuiTestSupport.h"
#include "uMainWindowFixture.h"

namespace {

// Arms a pick with the zoom or God Mode button, clicks a view and checks that the click opens a
// window on that view's genotype instead of raising the view's Tag. ZoomArmed and GodModeArmed in
// the main window carry the pending pick, and the two cursor helpers check that the hand pointer
// comes and goes with it. God Mode is modal, so its answer has to be registered before the click
// that opens it.
class Picks : public MainWindowFixture {
 protected:
  QList<TfrmZoomImage*> ZoomWindows() const { return Window->findChildren<TfrmZoomImage*>(); }
  bool HandEverywhere() const {
    const QCursor* programCursor = QApplication::overrideCursor();
    return programCursor && programCursor->shape() == Qt::PointingHandCursor &&
           Window->cursor().shape() == Qt::PointingHandCursor &&
           View(7).cursor().shape() == Qt::PointingHandCursor;
  }
  // The view is tested for having no cursor of its own, since without one it inherits the window's
  // arrow.
  bool DefaultCursors() const {
    // A window keeps a cursor of its own; it is the arrow again.
    return !QApplication::overrideCursor() && Window->cursor().shape() == Qt::ArrowCursor &&
           !View(7).testAttribute(Qt::WA_SetCursor);
  }
};

TEST_F(Picks, ZoomPickOpensAZoomWindowOnTheClickedImageInsteadOfCounting) {
  Click(Window->Button_Zoom);
  EXPECT_TRUE(Window->ZoomArmed);
  EXPECT_TRUE(HandEverywhere());
  // Keys go to the focused widget, and the cancelling test below sends its key to this same
  // button.
  EXPECT_EQ(Window->focusWidget(), Window->Button_NewGeneration);

  ClickView(7);
  EXPECT_FALSE(Window->ZoomArmed);
  EXPECT_TRUE(DefaultCursors());
  EXPECT_EQ(View(7).Tag, 0);
  ASSERT_EQ(ZoomWindows().size(), 1);
  EXPECT_TRUE(ZoomWindows()[0]->ZoomGenotype().IsIdentical(*Genotypes()[7]));
  // The pick is used up: the next click counts.
  ClickView(7);
  EXPECT_EQ(View(7).Tag, 1);
  EXPECT_EQ(ZoomWindows().size(), 1);
}

TEST_F(Picks, GodModePickOpensGodModeModallyOnTheClickedImage) {
  Click(Window->Button_GodMode);
  EXPECT_TRUE(Window->GodModeArmed);
  EXPECT_TRUE(HandEverywhere());
  bool shown = false;
  TConnect* movedLink = nullptr;
  AnswerModal<TfrmGodMode>([&](TfrmGodMode& godMode) {
    shown = true;
    // Closed at once after a slider change, long before the preview is
    // drawn in full.
    const QList<QScrollBar*> sliders =
        godMode.findChildren<QScrollBar*>(QRegularExpression("^ScrollBar_Link"));
    if (!sliders.isEmpty()) {
      // "ScrollBar_Link" has 14 characters, so mid(14) leaves the link's number. With no slider
      // found, movedLink stays null and the assertion after the click fails.
      movedLink = Genotypes()[6]->FindConnect(sliders.first()->objectName().mid(14).toInt());
      sliders.first()->setValue(-250);
    }
    godMode.reject();
  });
  ClickView(6);
  EXPECT_TRUE(shown);
  EXPECT_FALSE(Window->GodModeArmed);
  EXPECT_TRUE(DefaultCursors());
  EXPECT_EQ(View(6).Tag, 0);
  ASSERT_NE(movedLink, nullptr);
  // The slider counts hundredths, so -250 becomes -2.5. The weight holds although the dialog was
  // rejected: the edit goes straight into the main window's genotype.
  EXPECT_EQ(movedLink->Weight, -2.5);
  // The view shows the genotype as God Mode left it.
  TPixelBuffer expected(210, 128);
  Window->RenderGenotype(*Genotypes()[6], expected, 1);
  EXPECT_EQ(View(6).Bitmap(), expected);
}

TEST_F(Picks, TheLaterButtonWins) {
  Click(Window->Button_Zoom);
  Click(Window->Button_GodMode);
  EXPECT_TRUE(Window->GodModeArmed);
  EXPECT_FALSE(Window->ZoomArmed);
  Click(Window->Button_Zoom);
  EXPECT_FALSE(Window->GodModeArmed);
  EXPECT_TRUE(Window->ZoomArmed);
  // Switching the pick does not stack cursors.
  Window->FormKeyPress(
      *std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
  // Override cursors form a stack. Had each of the three presses pushed one, the single restore on
  // this key would leave two behind.
  EXPECT_TRUE(DefaultCursors());
}

class PickCancelling : public Picks, public ::testing::WithParamInterface<const char*> {};

TEST_P(PickCancelling, AnyCharacterKeyCancelsThePickAndTheNextClickCounts) {
  Click(Window->findChild<QPushButton*>(GetParam()));
  QTest::keyClick(Window->Button_NewGeneration, Qt::Key_X);
  EXPECT_FALSE(Window->ZoomArmed);
  EXPECT_FALSE(Window->GodModeArmed);
  EXPECT_TRUE(DefaultCursors());
  ClickView(3);
  EXPECT_EQ(View(3).Tag, 1);
  EXPECT_TRUE(ZoomWindows().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Buttons, PickCancelling,
                         ::testing::Values("Button_Zoom", "Button_GodMode"));

TEST_F(Picks, ImageMenuOpensZoomAndGodModeOnTheImageUnderThePointer) {
  ChooseFromContextMenu(&View(9), Window->ZoomImage1);
  ASSERT_EQ(ZoomWindows().size(), 1);
  EXPECT_TRUE(ZoomWindows()[0]->ZoomGenotype().IsIdentical(*Genotypes()[9]));

  bool shown = false;
  AnswerModal<TfrmGodMode>([&](TfrmGodMode& godMode) {
    shown = true;
    godMode.reject();
  });
  // The image comes from the view whose menu was opened, so no pick is armed first.
  ChooseFromContextMenu(&View(10), Window->GodMode1);
  EXPECT_TRUE(shown);
}

// While a pick waits for an image the note above the grid says so, besides
// the hand; a cancelled or used pick brings both back.
TEST_F(Picks, TheNoteSaysAPickWaitsAndComesBackWhenItEnds) {
  const QString note = Window->Label1->text();
  ASSERT_TRUE(note.startsWith("NOTE: "));
  struct TPick {
    const char* Button;
    const char* Says;
  };
  for (const TPick& pick :
       {TPick{"Button_Zoom", "zoom window"}, TPick{"Button_GodMode", "God Mode"}}) {
    Click(Window->findChild<QPushButton*>(pick.Button));
    EXPECT_TRUE(Window->Label1->text().contains(pick.Says)) << pick.Button;
    EXPECT_TRUE(Window->Label1->text().contains("any key cancels")) << pick.Button;
    EXPECT_TRUE(HandEverywhere()) << pick.Button;
    QTest::keyClick(Window->Button_NewGeneration, Qt::Key_Escape);
    EXPECT_EQ(Window->Label1->text(), note) << pick.Button;
    EXPECT_TRUE(DefaultCursors()) << pick.Button;
  }
  // Used up by the click that opens the zoom window.
  Click(Window->Button_Zoom);
  ClickView(2);
  EXPECT_EQ(Window->Label1->text(), note);
  EXPECT_TRUE(DefaultCursors());
  for (TfrmZoomImage* zoom : ZoomWindows()) zoom->close();
}

}  // namespace
