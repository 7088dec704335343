// The God Mode window, driven as a user would: sliders, the preview's
// pacing on a clock the test sets, the drawing, the text and "&Zoom".
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>
#include <limits>
#include <memory>

#include "fGodMode.h"
#include "fZoomImage.h"
#include "uGenotypeText.h"
#include "uGuiTestSupport.h"
#include "uImageView.h"
#include "uNEATStrFunctions.h"
#include "uQtGenotypeCanvas.h"

namespace {

// Four inputs, as the default options need (bias and coordinates).
constexpr const char* FourInputs = R"(
  I 0
  I 1
  I 2
  I 3
  O 4
)";

// The fixture holds what a window is built from, so a test can render the expected picture with
// the same noise and options as the preview. A test makes a genotype with Make, a window with
// NewWindow, and puts its checks in WhileOpen, because EditGenotype does not return until the
// window closes. Clock stands still until a test sets it, so a redraw timer that fires by itself
// sees no time pass.
class GodModeTest : public ::testing::Test {
 protected:
  // Captions and genotype text are compared with literals such as "0.51" and "Weight=0.57", so the
  // separator must not depend on what ran before.
  void SetUp() override { SetDecimalSeparator('.'); }

  // A genotype with four inputs, an output and the given links.
  std::unique_ptr<TGenotype> Make(const std::string& links) {
    // FourInputs ends with a newline, so the links follow as further lines of the same text. It
    // uses node numbers 0 to 4, which is why tests that add hidden nodes start them at 5.
    return GenotypeFromText(Population, std::string(FourInputs) + links);
  }

  std::unique_ptr<TfrmGodMode> NewWindow() {
    auto window = std::make_unique<TfrmGodMode>(nullptr, Noise, Options);
    // The lambda captures the fixture, not the value, so an assignment to Clock takes effect at
    // the window's next reading. The window must therefore be gone before the fixture is.
    window->SetClock([this] { return Clock; });
    return window;
  }

  // Opens the window for Genotype and runs Check while it is open, then
  // closes it.
  void WhileOpen(TfrmGodMode& window, TGenotype& genotype, const std::function<void()>& check) {
    bool ran = false;
    // Set up before EditGenotype, which blocks. Another modal widget is turned down, so the check
    // runs on this window only. An ASSERT that fails inside the check returns from the check's own
    // lambda alone: reject() still runs, the window closes and the test goes on after WhileOpen.
    const QPointer<QTimer> poller = WhenModalShown([&](QWidget& modal) {
      if (&modal != &window) return false;
      ran = true;
      check();
      window.reject();
      return true;
    });
    window.EditGenotype(genotype);
    // The lambda refers to locals of this function, so a timer that never found the window must
    // not live on. If the timer is already deleted, the QPointer is null and the delete does
    // nothing.
    delete poller.data();
    EXPECT_TRUE(ran) << "the window did not open";
  }

  // Renders with the weights the genotype has at this moment, so a match also proves that the
  // preview was redrawn after the last weight change. The buffer has the size of the "Image"
  // control; if that control is resized, these numbers must follow or no comparison can succeed.
  TPixelBuffer Reference(TGenotype& genotype, int step) {
    TPixelBuffer buffer(210, 128);
    RenderGenotype(genotype, buffer, step, Noise, Options);
    return buffer;
  }

  // Whether the preview is the genotype's picture at Step; a failure names
  // the step the preview matches, if any.
  ::testing::AssertionResult PreviewIs(TfrmGodMode& window, TGenotype& genotype, int step) {
    const TPixelBuffer& shown = Preview(window).Bitmap();
    // Compares pixels, not a recorded step. Where two steps happen to give the same picture, this
    // succeeds for both, so tests about pacing first assert that steps 8 and 4 differ for their
    // genotype.
    if (shown == Reference(genotype, step)) return ::testing::AssertionSuccess();
    for (int other : {1, 4, 8})
      if (shown == Reference(genotype, other))
        return ::testing::AssertionFailure() << "the preview is drawn at step " << other;
    return ::testing::AssertionFailure() << "the preview is no render of the genotype";
  }

  static TImageView& Preview(TfrmGodMode& window) {
    return *window.findChild<TImageView*>("Image");
  }
  // The name carries the innovation number, not the row: the third slider may be ScrollBar_Link5.
  // The result is null for a link without a slider, which the test with a disabled link relies on.
  static QScrollBar* Slider(TfrmGodMode& window, int innovation) {
    return window.findChild<QScrollBar*>(QString("ScrollBar_Link%1").arg(innovation));
  }
  static QLabel* LinkCaption(TfrmGodMode& window, int innovation) {
    return window.findChild<QLabel*>(QString("Label_Link%1").arg(innovation));
  }
  static QLabel* WeightLabel(TfrmGodMode& window, int innovation) {
    return window.findChild<QLabel*>(QString("Label_LinkWeight%1").arg(innovation));
  }
  static QTimer& RedrawTimer(TfrmGodMode& window) {
    return *window.findChild<QTimer*>("Timer_RedrawEvent");
  }

  TTestPopulation Population;
  TNoise Noise{1024};
  TRenderOptions Options;
  // Milliseconds in an unsigned 32-bit value, so differences wrap around as the timer cases
  // expect. Weights cut while a window opens count as changed at 1000 unless the test sets another
  // time first.
  std::uint32_t Clock = 1000;
};

// The object name of a control and its expected geometry, which Qt gives relative to the control's
// parent.
struct TControlPlace {
  const char* Name;
  QRect Geometry;
};

TEST_F(GodModeTest, WindowHasItsCaptionSizeAndControlsInPlace) {
  auto window = NewWindow();
  EXPECT_EQ(window->windowTitle(), "Bix's God Mode");
  EXPECT_EQ(window->frameGeometry().size(), QSize(674, 578));
  const QPoint screenCentre = window->screen()->availableGeometry().center();
  // QRect::center() rounds to whole pixels, and a window of even width and height has its true
  // centre between two of them, so one pixel of difference in total is allowed.
  EXPECT_LE((window->frameGeometry().center() - screenCentre).manhattanLength(), 1);

  const TControlPlace places[] = {
      {"Shape1", {8, 8, 225, 145}},
      {"Image", {16, 16, 210, 128}},
      {"Image1", {240, 8, 417, 249}},
      {"ScrollBox_LinkSliders", {8, 280, 281, 257}},
      {"Memo_GenotypeCode", {296, 280, 361, 257}},
  };
  for (const TControlPlace& place : places) {
    const QWidget* control = window->findChild<QWidget*>(place.Name);
    ASSERT_NE(control, nullptr) << place.Name;
    EXPECT_EQ(control->geometry(), place.Geometry) << place.Name;
  }
  const auto* zoom = window->findChild<QPushButton*>("Button_Zoom");
  ASSERT_NE(zoom, nullptr);
  EXPECT_EQ(zoom->text(), "&Zoom");
  EXPECT_EQ(zoom->pos(), QPoint(88, 160));
  const auto* label1 = window->findChild<QLabel*>("Label1");
  const auto* label2 = window->findChild<QLabel*>("Label2");
  ASSERT_TRUE(label1 && label2);
  EXPECT_EQ(label1->text(), "Link strength sliders");
  EXPECT_EQ(label1->pos(), QPoint(8, 264));
  EXPECT_EQ(label2->text(), "Genotype code");
  EXPECT_EQ(label2->pos(), QPoint(296, 264));

  const auto* memo = window->findChild<QPlainTextEdit*>("Memo_GenotypeCode");
  EXPECT_TRUE(QFontInfo(memo->font()).fixedPitch());
  EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::NoWrap);

  EXPECT_EQ(RedrawTimer(*window).interval(), 100);
  // A window that has opened no genotype has changed no weight, so there is no coarse preview to
  // sharpen and the timer rests.
  EXPECT_FALSE(RedrawTimer(*window).isActive());
}

// A weight before opening, the slider position it leads to, and the weight the genotype holds
// afterwards. The two weights differ when the opening had to cut the first one to a hundredth or
// to the range.
struct TSliderCase {
  double Weight;
  int Position;
  double WeightAfterOpening;
};

class SliderPositionTest : public GodModeTest, public ::testing::WithParamInterface<TSliderCase> {};

TEST_P(SliderPositionTest, OpeningCutsTheWeightToTheSlider) {
  const TSliderCase& c = GetParam();
  auto genotype = Make("C 0 : 0 -> 4 1\nC 1 : 1 -> 4 0.7\n");
  // Assigned as a double after parsing, so the value under test does not pass through the text
  // format.
  genotype->FindConnect(0)->Weight = c.Weight;
  auto window = NewWindow();
  WhileOpen(*window, *genotype, [&] {
    ASSERT_NE(Slider(*window, 0), nullptr);
    EXPECT_EQ(Slider(*window, 0)->value(), c.Position);
    // Exact comparison is right here: 56 / 100.0 rounds to the same double as the literal 0.56. A
    // weight built up by adding 0.01 repeatedly could miss it by a last bit.
    EXPECT_EQ(genotype->FindConnect(0)->Weight, c.WeightAfterOpening);
    // Link 1 (0.7) always moves its slider, so the step-8 preview is there.
    EXPECT_TRUE(PreviewIs(*window, *genotype, 8));
    EXPECT_TRUE(RedrawTimer(*window).isActive());
  });
  // Closing with reject() does not bring the old weight back; the cut made on opening stays in the
  // genotype.
  EXPECT_EQ(genotype->FindConnect(0)->Weight, c.WeightAfterOpening);
}

// Weights are cut towards zero, not rounded: 0.567 gives 56 and -1.234 gives -123. Beyond the
// range they stop at 300 or -300. A weight that lands on 0, such as 0.004, keeps its value because
// the slider already stands there and does not move. The last three cases guard against plain
// truncation: 0.29 * 100 is slightly below 29 in a double and would otherwise come back as 28.
INSTANTIATE_TEST_SUITE_P(
    Weights, SliderPositionTest,
    ::testing::Values(TSliderCase{0.567, 56, 0.56}, TSliderCase{-1.234, -123, -1.23},
                      TSliderCase{4.2, 300, 3.0}, TSliderCase{-4.2, -300, -3.0},
                      TSliderCase{0.004, 0, 0.004}, TSliderCase{-0.009, 0, -0.009},
                      TSliderCase{3.0, 300, 3.0},
                      // Weights a slider set come back at the same position.
                      TSliderCase{0.29, 29, 0.29}, TSliderCase{0.57, 57, 0.57},
                      TSliderCase{-2.01, -201, -2.01}));

// NaN compares false with both ends of the range, so clamping alone would not catch it; it has to
// be refused. Infinity is ordered and simply ends at 300.
TEST(LinkSliderPositionTest, RejectsAWeightThatIsNotANumber) {
  EXPECT_THROW(LinkSliderPosition(std::numeric_limits<double>::quiet_NaN()), EConvertError);
  EXPECT_EQ(LinkSliderPosition(std::numeric_limits<double>::infinity()), 300);
}

TEST_F(GodModeTest, OneLabelAndSliderPerEnabledLinkStackedFortyPixelsApart) {
  auto genotype = Make(R"(
    C 0 : 0 -> 4 0.5
    C 1 : 1 -> 4 -0.25 off
    C 2 : 2 -> 4 1.5
    C 5 : 3 -> 4 -2
  )");
  auto window = NewWindow();
  WhileOpen(*window, *genotype, [&] {
    // Rows count the enabled links, not the innovation numbers. Link 5 is in row 2, so its label
    // is at y = 4 + 80 = 84 and its slider at y = 100; the disabled link 1 leaves no gap.
    const int innovations[] = {0, 2, 5};
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(::testing::Message() << "link " << innovations[i]);
      const auto* label = window->findChild<QLabel*>(QString("Label_Link%1").arg(innovations[i]));
      const QScrollBar* slider = Slider(*window, innovations[i]);
      ASSERT_TRUE(label && slider);
      EXPECT_EQ(label->text(), QString("Link %1").arg(innovations[i]));
      EXPECT_EQ(label->pos(), QPoint(8, 4 + 40 * i));
      EXPECT_EQ(slider->geometry(), QRect(8, 20 + 40 * i, 281 - 32, 17));
      EXPECT_EQ(slider->orientation(), Qt::Horizontal);
      EXPECT_EQ(slider->minimum(), -300);
      EXPECT_EQ(slider->maximum(), 300);
      EXPECT_EQ(slider->singleStep(), 1);
      EXPECT_EQ(slider->pageStep(), 10);
    }
    // Searches the content widget, not the scroll area, because the area has scroll bars of its
    // own that would be counted too.
    EXPECT_EQ(window->findChild<QScrollArea*>("ScrollBox_LinkSliders")
                  ->widget()
                  ->findChildren<QScrollBar*>()
                  .size(),
              3);
    EXPECT_EQ(Slider(*window, 1), nullptr);
  });
  EXPECT_EQ(genotype->FindConnect(1)->Weight, -0.25) << "a disabled link is never changed";
}

TEST_F(GodModeTest, SliderStepChangesTheWeightByOneHundredthAndRefreshesEverything) {
  auto genotype = Make("C 0 : 0 -> 4 0.567\nC 3 : 3 -> 4 1\n");
  auto window = NewWindow();
  const auto* memo = window->findChild<QPlainTextEdit*>("Memo_GenotypeCode");
  const auto& drawing = *window->findChild<TGenotypeDrawingView*>("Image1");
  WhileOpen(*window, *genotype, [&] {
    QScrollBar* slider = Slider(*window, 0);
    // Four pixels from either end lies on an arrow button, which moves by a single step. A click
    // further in would hit the groove and move by a page of 10.
    const QPoint rightArrow(slider->width() - 4, slider->height() / 2);
    const QPoint leftArrow(4, slider->height() / 2);
    QTest::mouseClick(slider, Qt::LeftButton, {}, rightArrow);
    // Opening put 0.567 at position 56, so one step gives 57 and a weight of 0.57, not 0.577. The
    // two steps left below then lead to 0.55.
    EXPECT_EQ(slider->value(), 57);
    EXPECT_EQ(genotype->FindConnect(0)->Weight, 0.57);
    EXPECT_TRUE(memo->toPlainText().contains("C 0 : 0 -> 4 (Weight=0.57, Delay=0)"));
    // AsText() ends its lines with "\r\n", while QPlainTextEdit returns "\n", so the line ends are
    // made equal before comparing.
    EXPECT_EQ(memo->toPlainText().toStdString(), ReplaceAll("\r\n", "\n", genotype->AsText()));
    EXPECT_TRUE(PreviewIs(*window, *genotype, 8));
    QTest::mouseClick(slider, Qt::LeftButton, {}, leftArrow);
    QTest::mouseClick(slider, Qt::LeftButton, {}, leftArrow);
    EXPECT_EQ(genotype->FindConnect(0)->Weight, 0.55);

    // A copy, not a reference: QImage shares its data until one side changes, so this keeps the
    // old picture when the drawing is renewed. The move from 0.55 to -1.5 changes both the sign
    // and the size of the weight.
    const QImage blueLink = drawing.Picture();
    slider->setValue(-150);
    EXPECT_NE(drawing.Picture(), blueLink) << "link 0 is drawn red and wider now";
  });
}

// A key pressed at weight 0.5, with the weight and caption it must leave. LineChanges is set where
// the drawing has to look different; false means that the drawing is not checked, not that it must
// stay the same.
struct TSliderKeyCase {
  const char* Name;
  Qt::Key Key;
  double WeightAfter;
  const char* Caption;
  bool LineChanges;
};

class SliderKeyTest : public GodModeTest, public ::testing::WithParamInterface<TSliderKeyCase> {};

// A key press is a slider change like a mouse click: the weight, its caption,
// the text, the drawing and the paced preview all follow.
TEST_P(SliderKeyTest, KeyMovesTheFocusedSliderAndEverythingFollows) {
  const TSliderKeyCase& c = GetParam();
  auto genotype = Make("C 0 : 0 -> 4 0.5\nC 3 : 3 -> 4 -1.25\n");
  auto window = NewWindow();
  const auto* memo = window->findChild<QPlainTextEdit*>("Memo_GenotypeCode");
  const auto& drawing = *window->findChild<TGenotypeDrawingView*>("Image1");
  WhileOpen(*window, *genotype, [&] {
    QScrollBar* slider = Slider(*window, 0);
    ASSERT_EQ(window->focusWidget(), slider) << "the first slider has the focus on opening";
    // The opening was at 1000, so a tick at 2000 goes straight to the full pass. Starting from
    // step 1 matters: the step-8 preview found after the key press can then only come from that
    // press, not from the opening.
    Clock = 2000;
    window->Timer_RedrawEventTimer();
    ASSERT_TRUE(PreviewIs(*window, *genotype, 1));
    const QImage before = drawing.Picture();

    QTest::keyClick(slider, c.Key);
    EXPECT_EQ(genotype->FindConnect(0)->Weight, c.WeightAfter);
    EXPECT_EQ(slider->value(), LinkSliderPosition(c.WeightAfter));
    EXPECT_EQ(WeightLabel(*window, 0)->text(), c.Caption);
    EXPECT_EQ(genotype->FindConnect(3)->Weight, -1.25) << "the other link keeps its weight";
    EXPECT_EQ(WeightLabel(*window, 3)->text(), "-1.25");
    EXPECT_EQ(memo->toPlainText().toStdString(), ReplaceAll("\r\n", "\n", genotype->AsText()));
    EXPECT_TRUE(PreviewIs(*window, *genotype, 8)) << "the coarse preview at once";
    EXPECT_TRUE(RedrawTimer(*window).isActive());
    if (c.LineChanges) {
      EXPECT_NE(drawing.Picture(), before) << "colour or width of link 0";
    }
  });
}

// All cases start at position 50. Arrow keys move by 1 and page keys by 10, so PageUp gives 60,
// weight 0.6 and caption "0.60". Home and End go to -300 and 300, where the changed sign or width
// must be visible in the drawing.
INSTANTIATE_TEST_SUITE_P(
    Keys, SliderKeyTest,
    ::testing::Values(TSliderKeyCase{"Right", Qt::Key_Right, 0.51, "0.51", false},
                      TSliderKeyCase{"Left", Qt::Key_Left, 0.49, "0.49", false},
                      TSliderKeyCase{"Up", Qt::Key_Up, 0.51, "0.51", false},
                      TSliderKeyCase{"Down", Qt::Key_Down, 0.49, "0.49", false},
                      TSliderKeyCase{"PageUp", Qt::Key_PageUp, 0.6, "0.60", false},
                      TSliderKeyCase{"PageDown", Qt::Key_PageDown, 0.4, "0.40", false},
                      TSliderKeyCase{"Home", Qt::Key_Home, -3.0, "-3.00", true},
                      TSliderKeyCase{"End", Qt::Key_End, 3.0, "3.00", true}),
    [](const auto& testCase) { return std::string(testCase.param.Name); });

TEST_F(GodModeTest, KeysStopAtTheEndsOfTheRangeAndStepExactly) {
  auto genotype = Make("C 0 : 0 -> 4 2.95\nC 1 : 1 -> 4 -0.02\n");
  auto window = NewWindow();
  WhileOpen(*window, *genotype, [&] {
    // Position 295 plus a page of 10 would be 305, so the slider stops at 300. The second press
    // finds it at the end already and must leave the weight at 3.0.
    QTest::keyClick(Slider(*window, 0), Qt::Key_PageUp);
    EXPECT_EQ(genotype->FindConnect(0)->Weight, 3.0);
    QTest::keyClick(Slider(*window, 0), Qt::Key_PageUp);
    EXPECT_EQ(genotype->FindConnect(0)->Weight, 3.0);
    EXPECT_EQ(WeightLabel(*window, 0)->text(), "3.00");

    // Through zero one hundredth at a time, each a weight a slider can show.
    QScrollBar* second = Slider(*window, 1);
    // Positions -1, 0, 1 and 2. The caption at zero must have no minus sign; the weight comparison
    // cannot tell, since -0.0 equals 0.0.
    const char* captions[] = {"-0.01", "0.00", "0.01", "0.02"};
    const double weights[] = {-0.01, 0.0, 0.01, 0.02};
    for (int i = 0; i < 4; ++i) {
      QTest::keyClick(second, Qt::Key_Right);
      EXPECT_EQ(genotype->FindConnect(1)->Weight, weights[i]);
      EXPECT_EQ(WeightLabel(*window, 1)->text(), captions[i]);
    }
  });
}

TEST_F(GodModeTest, WeightBesideEachSliderShowsWhatTheSliderStandsFor) {
  auto genotype = Make(R"(
    C 0 : 0 -> 4 -1.234
    C 1 : 1 -> 4 0.004
    C 2 : 2 -> 4 4.2
    C 3 : 3 -> 4 0.29
  )");
  auto window = NewWindow();
  WhileOpen(*window, *genotype, [&] {
    // The caption follows the slider, not the stored weight. Link 1 keeps its weight of 0.004, yet
    // its slider stands at 0 and the caption reads "0.00".
    const std::pair<int, const char*> expected[] = {
        {0, "-1.23"}, {1, "0.00"}, {2, "3.00"}, {3, "0.29"}};
    for (const auto& [innovation, caption] : expected) {
      const QLabel* label = WeightLabel(*window, innovation);
      ASSERT_NE(label, nullptr) << "link " << innovation;
      EXPECT_EQ(label->text(), caption) << "link " << innovation;
      // On the link's label line, ending where the slider ends.
      const QScrollBar* slider = Slider(*window, innovation);
      EXPECT_EQ(label->geometry().right(), slider->geometry().right()) << "link " << innovation;
      EXPECT_LT(label->geometry().bottom(), slider->geometry().top()) << "link " << innovation;
    }
  });
}

TEST_F(GodModeTest, TabRunsFromTheFirstSliderDownThenTheButtonThenTheText) {
  // Twelve links: more sliders than the box shows at once.
  std::string links;
  // Each hidden node brings two links, one in and one out: node 5 has links 0 and 1, node 10 has
  // links 10 and 11. At 40 pixels a row, twelve rows need about 480 pixels in a box 257 high.
  for (int hidden = 5; hidden < 11; ++hidden) {
    const int innovation = 2 * (hidden - 5);
    links += Format("H %d\nC %d : 0 -> %d 0.5\nC %d : %d -> 4 -0.5\n", hidden, innovation, hidden,
                    innovation + 1, hidden);
  }
  auto genotype = Make(links);
  auto window = NewWindow();
  auto* box = window->findChild<QScrollArea*>("ScrollBox_LinkSliders");
  auto* memo = window->findChild<QPlainTextEdit*>("Memo_GenotypeCode");
  auto* zoom = window->findChild<QPushButton*>("Button_Zoom");
  WhileOpen(*window, *genotype, [&] {
    // Maps the slider into the viewport's coordinates and asks for the whole of it to be inside,
    // so a slider that is partly scrolled out counts as not shown.
    const auto shownInTheBox = [&](const QWidget* slider) {
      const QRect inViewport(slider->mapTo(box->viewport(), QPoint(0, 0)), slider->size());
      return box->viewport()->rect().contains(inViewport);
    };
    // Focus events, which scroll a slider into view, reach active windows only.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), WaitLimitMilliseconds));
    std::vector<QWidget*> expectedOrder;
    for (int innovation = 0; innovation < 12; ++innovation)
      expectedOrder.push_back(Slider(*window, innovation));
    expectedOrder.push_back(zoom);
    expectedOrder.push_back(memo);
    // Tab after the text wraps round to the first slider. The list thus holds twelve sliders, the
    // button, the text and the first slider again, and indices below 12 are sliders in link order.
    expectedOrder.push_back(Slider(*window, 0));

    ASSERT_EQ(window->focusWidget(), expectedOrder.front());
    for (std::size_t i = 1; i < expectedOrder.size(); ++i) {
      // The key goes to whichever widget has the focus now, since the focus moves on with each
      // Tab.
      QTest::keyClick(window->focusWidget(), Qt::Key_Tab);
      ASSERT_EQ(window->focusWidget(), expectedOrder[i]) << "after " << i << " Tabs";
      if (i < 12) {
        EXPECT_TRUE(shownInTheBox(expectedOrder[i])) << "slider " << i;
        // The style draws no focus on a scroll bar; the focused link's captions are bold.
        EXPECT_TRUE(LinkCaption(*window, static_cast<int>(i))->font().bold()) << "link " << i;
        EXPECT_TRUE(WeightLabel(*window, static_cast<int>(i))->font().bold()) << "link " << i;
        EXPECT_FALSE(LinkCaption(*window, static_cast<int>(i) - 1)->font().bold())
            << "link " << i - 1;
      }
    }
    // Back from the text to the last slider, which scrolls into view again.
    QTest::keyClick(window->focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    // The wrap left the focus on the first slider, so the first step backwards goes to the text,
    // then to the button, then to slider 11. That slider is out of view by then, as the box had
    // scrolled back up for slider 0.
    ASSERT_EQ(window->focusWidget(), memo);
    QTest::keyClick(memo, Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(window->focusWidget(), zoom);
    QTest::keyClick(zoom, Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(window->focusWidget(), Slider(*window, 11));
    EXPECT_TRUE(shownInTheBox(Slider(*window, 11)));
  });
}

TEST_F(GodModeTest, TheTextIsReadOnlyButSelectable) {
  auto genotype = Make("C 0 : 0 -> 4 0.5\n");
  auto window = NewWindow();
  auto* memo = window->findChild<QPlainTextEdit*>("Memo_GenotypeCode");
  WhileOpen(*window, *genotype, [&] {
    const QString text = memo->toPlainText();
    memo->setFocus();
    QTest::keyClicks(memo, "typed");
    QTest::keyClick(memo, Qt::Key_Backspace);
    QTest::keyClick(memo, Qt::Key_Return);
    EXPECT_EQ(memo->toPlainText(), text);
    QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
    // Only the lengths are compared, because selectedText() separates lines with U+2029 where
    // toPlainText() has "\n". Both count as one character.
    EXPECT_EQ(memo->textCursor().selectedText().size(), text.size()) << "the whole text selected";
    QTest::keyClick(memo, Qt::Key_Tab);
    EXPECT_EQ(memo->toPlainText(), text) << "Tab leaves the text and adds nothing to it";
    EXPECT_NE(window->focusWidget(), memo);
  });
}

TEST_F(GodModeTest, TheTextKeepsItsScrollPositionWhenASliderMoves) {
  // Ten hidden nodes between input 0 and the output: more lines than fit.
  std::string links;
  for (int hidden = 5; hidden < 15; ++hidden) {
    const int innovation = 2 * (hidden - 5);
    links += Format("H %d\nC %d : 0 -> %d 0.5\nC %d : %d -> 4 -0.5\n", hidden, innovation, hidden,
                    innovation + 1, hidden);
  }
  auto genotype = Make(links);
  auto window = NewWindow();
  WhileOpen(*window, *genotype, [&] {
    QScrollBar* textScroll =
        window->findChild<QPlainTextEdit*>("Memo_GenotypeCode")->verticalScrollBar();
    // Without a scroll range, the position would stay at 0 whatever the window did, and the test
    // would prove nothing.
    ASSERT_GT(textScroll->maximum(), 0);
    textScroll->setValue(textScroll->maximum());
    const int scrolled = textScroll->value();
    // Link 19 is the last one, from node 14 to the output. The new weight changes its line but not
    // the number of lines, so the old scroll position is still in range after the text is
    // replaced.
    Slider(*window, 19)->setValue(120);
    EXPECT_EQ(textScroll->value(), scrolled);
  });
}

// One slider change, then timer events at the given clock readings.
struct TTimerCase {
  // ChangeTime is the clock at the slider change, and the ticks run in order on the same window.
  // What a tick expects may thus depend on those before it: a preview that reached step 4 stays
  // there until the full pass.
  const char* Name;
  std::uint32_t ChangeTime;
  struct TTick {
    std::uint32_t Clock;
    int ExpectedStep;
    bool TimerActive;
  };
  std::vector<TTick> Ticks;
};

class TimerTest : public GodModeTest, public ::testing::WithParamInterface<TTimerCase> {};

TEST_P(TimerTest, PreviewSharpensAfterQuietPeriods) {
  const TTimerCase& c = GetParam();
  auto genotype = Make("C 0 : 1 -> 4 0.004\nC 1 : 2 -> 4 2.5\n");
  auto window = NewWindow();
  WhileOpen(*window, *genotype, [&] {
    // Set before the slider moves, so the quiet period counts from this change and not from the
    // opening, which had already moved link 1.
    Clock = c.ChangeTime;
    Slider(*window, 0)->setValue(-170);
    ASSERT_FALSE(Reference(*genotype, 8) == Reference(*genotype, 4))
        << "the steps must be told apart";
    ASSERT_TRUE(PreviewIs(*window, *genotype, 8));
    for (const auto& tick : c.Ticks) {
      SCOPED_TRACE(::testing::Message() << "tick at " << tick.Clock);
      Clock = tick.Clock;
      // Calls the timer's handler directly, so the test needs no real waiting and decides exactly
      // which elapsed time the handler sees.
      window->Timer_RedrawEventTimer();
      EXPECT_TRUE(PreviewIs(*window, *genotype, tick.ExpectedStep));
      EXPECT_EQ(RedrawTimer(*window).isActive(), tick.TimerActive);
    }
  });
}

// Both limits must be exceeded, not just reached: 50 ms after the change the step is still 8, at
// 51 it is 4; at 500 it is still 4, at 501 it is 1 and the timer stops. In the wrap case, 0 -
// 0xFFFFFFC0 is 64 in 32 bits, 0x1B4 gives 436 + 64 = 500 and 0x1B5 gives 501. In the last case,
// 999 - 1000 becomes 4294967295, far above 500.
INSTANTIATE_TEST_SUITE_P(
    Clocks, TimerTest,
    ::testing::Values(
        TTimerCase{"CoarseAfterFiftyFullAfterFiveHundred",
                   1000,
                   {{1040, 8, true},
                    {1050, 8, true},
                    {1051, 4, true},
                    {1400, 4, true},
                    {1500, 4, true},
                    {1501, 1, false}}},
        // Quiet for more than 500 ms at the first tick: straight to the full pass.
        TTimerCase{"LongPauseGoesStraightToFull", 1000, {{1600, 1, false}}},
        TTimerCase{"ClockWrapsAroundBetweenChangeAndTick",
                   0xFFFFFFC0u,
                   {{0x00000000u, 4, true}, {0x000001B4u, 4, true}, {0x000001B5u, 1, false}}},
        // A reading before the change (never by a real clock) is a huge elapsed time.
        TTimerCase{"ReadingJustBeforeTheChange", 1000, {{999, 1, false}}}),
    [](const auto& testCase) { return std::string(testCase.param.Name); });

TEST_F(GodModeTest, ChangeAfterTheCoarsePassStartsThePacingAgain) {
  auto genotype = Make("C 0 : 1 -> 4 1\nC 1 : 2 -> 4 -2\n");
  auto window = NewWindow();
  // Opening changed both links at 1000.
  WhileOpen(*window, *genotype, [&] {
    ASSERT_FALSE(Reference(*genotype, 8) == Reference(*genotype, 4))
        << "the steps must be told apart";
    Clock = 1060;
    window->Timer_RedrawEventTimer();
    ASSERT_TRUE(PreviewIs(*window, *genotype, 4));
    // This change is made at 1060. The tick at 1100 is 40 ms after it, too early for step 4
    // although 100 ms have passed since the opening; the tick at 1120 is 60 ms after it and
    // sharpens the preview.
    Slider(*window, 1)->setValue(150);
    EXPECT_TRUE(PreviewIs(*window, *genotype, 8));
    Clock = 1100;
    window->Timer_RedrawEventTimer();
    EXPECT_TRUE(PreviewIs(*window, *genotype, 8));
    Clock = 1120;
    window->Timer_RedrawEventTimer();
    EXPECT_TRUE(PreviewIs(*window, *genotype, 4));
  });
}

TEST_F(GodModeTest, GenotypeWithoutEnabledLinksShowsDrawingAndTextButNoPreview) {
  auto genotype = Make("C 0 : 0 -> 4 1.5 off\n");
  auto window = NewWindow();
  WhileOpen(*window, *genotype, [&] {
    EXPECT_TRUE(window->findChildren<QScrollBar*>(QRegularExpression("ScrollBar_Link")).isEmpty());
    // A render follows a weight change, and without sliders there is none, so the bitmap has never
    // been filled.
    EXPECT_TRUE(Preview(*window).Bitmap().Empty());
    EXPECT_FALSE(RedrawTimer(*window).isActive());
    const auto* memo = window->findChild<QPlainTextEdit*>("Memo_GenotypeCode");
    EXPECT_EQ(memo->toPlainText().toStdString(), ReplaceAll("\r\n", "\n", genotype->AsText()));
    const QImage& picture = window->findChild<TGenotypeDrawingView*>("Image1")->Picture();
    // The point must lie inside the output node as the drawing places it for this genotype; a new
    // layout needs a new point.
    EXPECT_EQ(picture.pixelColor(220, 220), QColor(0, 128, 0)) << "the output node";
  });
  EXPECT_EQ(genotype->FindConnect(0)->Weight, 1.5);
}

TEST_F(GodModeTest, ZoomOpensAWindowOnTheWeightsOfThatMomentThatOutlivesGodMode) {
  auto genotype = Make("C 0 : 0 -> 4 1\nC 2 : 3 -> 4 -1\n");
  auto window = NewWindow();
  QPointer<TfrmZoomImage> zoom;
  WhileOpen(*window, *genotype, [&] {
    Slider(*window, 2)->setValue(-42);
    QTest::mouseClick(window->findChild<QPushButton*>("Button_Zoom"), Qt::LeftButton);
    // The zoom window is a top-level widget, not a child of God Mode, so it is looked up in the
    // application. With several open the last one found would win, which is why each test deletes
    // its own.
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* candidate = qobject_cast<TfrmZoomImage*>(widget)) zoom = candidate;
    ASSERT_FALSE(zoom.isNull());
    // The genotype in the zoom window is a copy with position -42 turned into -0.42. Moving the
    // slider to 10 afterwards must not reach it.
    EXPECT_EQ(zoom->ZoomGenotype().FindConnect(2)->Weight, -0.42);
    Slider(*window, 2)->setValue(10);
    EXPECT_EQ(zoom->ZoomGenotype().FindConnect(2)->Weight, -0.42)
        << "the zoom window keeps its copy";

    // The zoom window answers the user although God Mode is modal.
    QSignalSpy redraws(zoom->Button_Redraw, &QPushButton::clicked);
    const QPoint redraw = zoom->Button_Redraw->mapTo(zoom, zoom->Button_Redraw->rect().center());
    // Sent to the native window rather than to the button, so that the click passes Qt's check for
    // windows blocked by a modal one. A click given to the widget itself could arrive even when a
    // user's would not.
    QTest::mouseClick(zoom->windowHandle(), Qt::LeftButton, {}, redraw);
    EXPECT_EQ(redraws.count(), 1);
  });
  // Destroys God Mode while the zoom window is open. Had the zoom window been owned by it, the
  // QPointer would now be null.
  window.reset();
  ASSERT_FALSE(zoom.isNull());
  EXPECT_TRUE(zoom->isVisible());
  delete zoom.data();
}

TEST_F(GodModeTest, RenderFailureWhileOpeningEndsTheOpeningAndRestoresTheCursor) {
  // One input only: the coordinates have nowhere to go.
  auto genotype = GenotypeFromText(Population, "I 0\nO 1\nC 0 : 0 -> 1 0.5\n");
  auto window = NewWindow();
  // Called directly instead of through WhileOpen: moving the slider to 50 renders the preview, the
  // render throws, and no modal window appears for a poller to find.
  EXPECT_THROW(window->EditGenotype(*genotype), EListError);
  // Null means that no busy cursor is left on the override stack, so each one set was also taken
  // off on the way out of the exception.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_FALSE(window->isVisible());
}

TEST_F(GodModeTest, PreviewAndZoomKeepTheOptionsTheWindowOpenedWith) {
  auto genotype = Make("C 0 : 0 -> 4 1\nC 2 : 3 -> 4 -1\n");
  auto window = NewWindow();
  // Copied before Options is altered below. The change comes after the constructor and before
  // EditGenotype, so the window must hold the options from its construction rather than a
  // reference to the opener's.
  const TRenderOptions opened = Options;
  // The opener's options change while the window is open: a colour render
  // needs inputs this genotype does not have.
  Options.UseColor = true;
  Options.PerlinNoise = true;
  WhileOpen(*window, *genotype, [&] {
    Slider(*window, 0)->setValue(70);
    EXPECT_EQ(QApplication::activeModalWidget(), window.get()) << "no error box";
    // Reference() cannot serve here, since it renders with the fixture's Options, which have
    // changed by now.
    TPixelBuffer expected(210, 128);
    RenderGenotype(*genotype, expected, 8, Noise, opened);
    EXPECT_TRUE(Preview(*window).Bitmap() == expected);
    QTest::mouseClick(window->findChild<QPushButton*>("Button_Zoom"), Qt::LeftButton);
    QPointer<TfrmZoomImage> zoom;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* candidate = qobject_cast<TfrmZoomImage*>(widget)) zoom = candidate;
    ASSERT_FALSE(zoom.isNull());
    // The zoom picture is compared at the size its view has now and at step 1, the full pass,
    // unlike the step-8 preview beside it.
    TPixelBuffer zoomed(zoom->Image->width(), zoom->Image->height());
    RenderGenotype(*genotype, zoomed, 1, Noise, opened);
    EXPECT_TRUE(zoom->Image->Bitmap() == zoomed);
    delete zoom.data();
  });
}

TEST_F(GodModeTest, RenderFailureOnASliderIsShownAndTheWindowCarriesOn) {
  auto genotype = Make("C 0 : 0 -> 4 1\n");
  auto window = NewWindow();
  WhileOpen(*window, *genotype, [&] {
    // The genotype lost its inputs under the open window.
    genotype->InputNodes.Clear();
    QString shownMessage;
    // Must be waiting before the slider moves: the box opens inside setValue(), which does not
    // return until the box is answered.
    const QPointer<QTimer> answer = AnswerModal<QMessageBox>([&](QMessageBox& box) {
      shownMessage = box.text();
      box.accept();
    });
    Slider(*window, 0)->setValue(80);
    delete answer.data();
    EXPECT_FALSE(shownMessage.isEmpty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The weight is set before the preview is drawn, so the failed render does not take it back.
    EXPECT_EQ(genotype->FindConnect(0)->Weight, 0.8);
    EXPECT_TRUE(window->isVisible());
  });
}

}  // namespace

namespace {

// Undo, Redo and Reset, each from its button and its key.
class GodModeUndoTest : public GodModeTest {
 protected:
  static QPushButton* Button(TfrmGodMode& window, const char* name) {
    return window.findChild<QPushButton*>(name);
  }
  // A key on the focused slider, as the user presses it with the window active.
  static void Press(TfrmGodMode& window, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    // Shortcuts such as Ctrl+Z need an active window, so tests that use them activate the window
    // and wait for it first.
    QTest::keyClick(window.focusWidget(), key, modifiers);
  }
  std::vector<double> Weights(const TGenotype& genotype, std::initializer_list<int> links) {
    std::vector<double> weights;
    for (int link : links) weights.push_back(genotype.FindConnect(link)->Weight);
    return weights;
  }
  // Slider, caption, text and preview all show the genotype's weights.
  void ExpectEverythingShows(TfrmGodMode& window, TGenotype& genotype) {
    // Needs a genotype whose links are all enabled, as a disabled one has no slider to look up. It
    // also expects the step-8 preview, so it belongs right after a change, before any tick at a
    // later clock.
    for (const TConnect* link : genotype.ConnectList) {
      EXPECT_EQ(Slider(window, link->InnovationID)->value(), LinkSliderPosition(link->Weight))
          << "link " << link->InnovationID;
      // The expected caption is made from the slider position, not the weight, so that weights off
      // the hundredths grid, such as 0.567 after a reset, are expected as "0.56".
      EXPECT_EQ(WeightLabel(window, link->InnovationID)->text().toStdString(),
                LinkWeightCaption(LinkSliderPosition(link->Weight)))
          << "link " << link->InnovationID;
    }
    const auto* memo = window.findChild<QPlainTextEdit*>("Memo_GenotypeCode");
    EXPECT_EQ(memo->toPlainText().toStdString(), ReplaceAll("\r\n", "\n", genotype.AsText()));
    EXPECT_TRUE(PreviewIs(window, genotype, 8));
  }
};

TEST_F(GodModeUndoTest, CtrlZAndCtrlShiftZStepBackAndForthThroughTheSliderChanges) {
  auto genotype = Make("C 0 : 0 -> 4 0.5\nC 3 : 3 -> 4 -1.25\n");
  auto window = NewWindow();
  WhileOpen(*window, *genotype, [&] {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), WaitLimitMilliseconds));
    EXPECT_FALSE(Button(*window, "Button_Undo")->isEnabled()) << "the opening is no step";
    EXPECT_FALSE(Button(*window, "Button_Redo")->isEnabled());
    Press(*window, Qt::Key_Right);
    Press(*window, Qt::Key_Right);
    Slider(*window, 3)->setFocus();
    Press(*window, Qt::Key_PageUp);
    // Three steps are on record: 0.5 to 0.51, 0.51 to 0.52, and link 3 from -1.25 up a page of 10
    // to -1.15. The table below undoes them in reverse order, across both sliders.
    ASSERT_EQ(Weights(*genotype, {0, 3}), (std::vector<double>{0.52, -1.15}));
    EXPECT_TRUE(Button(*window, "Button_Undo")->isEnabled());

    const struct {
      Qt::Key Key;
      Qt::KeyboardModifiers Modifiers;
      std::vector<double> Weights;
    } steps[] = {
        {Qt::Key_Z, Qt::ControlModifier, {0.52, -1.25}},
        {Qt::Key_Z, Qt::ControlModifier, {0.51, -1.25}},
        {Qt::Key_Z, Qt::ControlModifier, {0.5, -1.25}},
        // Nothing left to undo: the key changes nothing.
        {Qt::Key_Z, Qt::ControlModifier, {0.5, -1.25}},
        {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, {0.51, -1.25}},
        {Qt::Key_Y, Qt::ControlModifier, {0.52, -1.25}},
        {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, {0.52, -1.15}},
    };
    int step = 0;
    for (const auto& s : steps) {
      Press(*window, s.Key, s.Modifiers);
      EXPECT_EQ(Weights(*genotype, {0, 3}), s.Weights) << "step " << step;
      ExpectEverythingShows(*window, *genotype);
      ++step;
    }
    EXPECT_FALSE(Button(*window, "Button_Redo")->isEnabled());

    // The buttons do the same; a new change after an undo drops what was
    // undone.
    QTest::mouseClick(Button(*window, "Button_Undo"), Qt::LeftButton);
    EXPECT_EQ(Weights(*genotype, {0, 3}), (std::vector<double>{0.52, -1.25}));
    EXPECT_EQ(window->focusWidget(), Slider(*window, 3)) << "the slider keeps the focus";
    // Moves link 3 from -1.25 to -1.26 while the step to -1.15 is still waiting to be redone. That
    // step is dropped, so the undo and redo below end at -1.26 and not at -1.15.
    Press(*window, Qt::Key_Left);
    EXPECT_FALSE(Button(*window, "Button_Redo")->isEnabled());
    QTest::mouseClick(Button(*window, "Button_Undo"), Qt::LeftButton);
    QTest::mouseClick(Button(*window, "Button_Redo"), Qt::LeftButton);
    EXPECT_EQ(Weights(*genotype, {0, 3}), (std::vector<double>{0.52, -1.26}));
  });
}

// A drag moves the slider through many positions; it is undone at once.
TEST_F(GodModeUndoTest, ADragIsOneStep) {
  auto genotype = Make("C 0 : 0 -> 4 0.5\n");
  auto window = NewWindow();
  WhileOpen(*window, *genotype, [&] {
    QScrollBar* slider = Slider(*window, 0);
    for (int drag = 0; drag < 2; ++drag) {
      // setSliderDown() marks the start and end of a drag, as pressing and releasing the mouse
      // does. The positions in between, 60, 80, 120 and then 160, 180, 220, change the weight but
      // make a single step per drag.
      slider->setSliderDown(true);
      for (int position : {60, 80, 120}) slider->setSliderPosition(position + 100 * drag);
      slider->setSliderDown(false);
    }
    ASSERT_EQ(genotype->FindConnect(0)->Weight, 2.2);
    QTest::mouseClick(Button(*window, "Button_Undo"), Qt::LeftButton);
    EXPECT_EQ(genotype->FindConnect(0)->Weight, 1.2) << "back to where the second drag began";
    QTest::mouseClick(Button(*window, "Button_Undo"), Qt::LeftButton);
    EXPECT_EQ(genotype->FindConnect(0)->Weight, 0.5);
    ExpectEverythingShows(*window, *genotype);
  });
}

// A step whose preview fails to draw has still set its weight: it is undone
// and redone like any other, and each failure is shown.
TEST_F(GodModeUndoTest, AStepWhosePreviewFailsIsUndoneAndRedoneLikeAnyOther) {
  auto genotype = Make("C 0 : 0 -> 4 1\n");
  auto window = NewWindow();
  WhileOpen(*window, *genotype, [&] {
    genotype->InputNodes.Clear();
    // In place before the first failure, as each failing render opens a box. Slider, Undo and Redo
    // fail once each, hence the three texts expected at the end.
    const TErrorBoxes boxes;
    Slider(*window, 0)->setValue(80);
    ASSERT_EQ(genotype->FindConnect(0)->Weight, 0.8);
    QTest::mouseClick(Button(*window, "Button_Undo"), Qt::LeftButton);
    EXPECT_EQ(genotype->FindConnect(0)->Weight, 1);
    // The slider must follow the weight even though the preview could not be drawn; otherwise the
    // next key press would start from a stale position.
    EXPECT_EQ(Slider(*window, 0)->value(), LinkSliderPosition(1));
    QTest::mouseClick(Button(*window, "Button_Redo"), Qt::LeftButton);
    EXPECT_EQ(genotype->FindConnect(0)->Weight, 0.8);
    EXPECT_EQ(Slider(*window, 0)->value(), 80);
    EXPECT_EQ(boxes.Texts.size(), 3) << boxes.Texts.join("\n").toStdString();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  });
}

// The opening cuts 0.567 to the slider's 0.56; Reset puts back 0.567 itself,
// so that the genotype leaves the window exactly as it came.
TEST_F(GodModeUndoTest, ResetPutsBackTheWeightsOfTheOpeningExactlyAsOneStep) {
  auto genotype = Make("C 0 : 0 -> 4 0.567\nC 3 : 3 -> 4 -1.234\nC 5 : 1 -> 4 0.004\n");
  const std::vector<double> opened{0.567, -1.234, 0.004};
  ASSERT_EQ(Weights(*genotype, {0, 3, 5}), opened);
  auto window = NewWindow();
  WhileOpen(*window, *genotype, [&] {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), WaitLimitMilliseconds));
    QPushButton* reset = Button(*window, "Button_Reset");
    ASSERT_NE(reset, nullptr);
    EXPECT_EQ(reset->text(), "&Reset");
    EXPECT_TRUE(reset->isEnabled()) << "the opening cut two weights";
    Press(*window, Qt::Key_End);
    Slider(*window, 5)->setFocus();
    Press(*window, Qt::Key_Home);
    // Link 3 was never touched, yet it holds -1.23, the value the opening cut it to. This is the
    // state that undoing the reset has to restore, not the -1.234 it came with.
    ASSERT_EQ(Weights(*genotype, {0, 3, 5}), (std::vector<double>{3, -1.23, -3}));

    // Resets three weights at once but counts as one step, so a single Ctrl+Z brings back all
    // three.
    QTest::mouseClick(reset, Qt::LeftButton);
    EXPECT_EQ(Weights(*genotype, {0, 3, 5}), opened);
    ExpectEverythingShows(*window, *genotype);
    // The weights now equal those of the opening, so there is nothing to reset. Link 0 holds 0.567
    // while its slider stands at 56, and moving the slider there must not cut the weight again.
    EXPECT_FALSE(reset->isEnabled());

    Press(*window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Weights(*genotype, {0, 3, 5}), (std::vector<double>{3, -1.23, -3}))
        << "one step back to before the reset";
    ExpectEverythingShows(*window, *genotype);
    EXPECT_TRUE(reset->isEnabled());
    Press(*window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Weights(*genotype, {0, 3, 5}), opened);
  });
  // Checked again after closing, since leaving the window must not cut the restored weights to the
  // sliders either.
  EXPECT_EQ(Weights(*genotype, {0, 3, 5}), opened);
}

}  // namespace
