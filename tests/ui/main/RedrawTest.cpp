// Redrawing the grid: a view that already shows, sharp and complete, the
// picture its genotype gives is left as it is (a locked image, the best
// image kept by the breeding, any image that is the same after Back,
// Forward or a node of the History window); every other view is drawn, and
// every view ends with the pixels of a fresh render.
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <functional>
#include <string>
#include <vector>

#include "fGodMode.h"
#include "fHistory.h"
#include "uGuard.h"
#include "uGuiTestSupport.h"
#include "uMainWindowFixture.h"

namespace {

class Redraw : public MainWindowFixture {
 public:
  struct TGridState {
    std::vector<std::string> Genes;
    std::vector<TPixelBuffer> Pixels;
    std::vector<int> PicturesBegun;
  };

  TGridState State() const {
    TGridState state;
    for (int i = 0; i < ViewCount(); ++i) {
      state.Genes.push_back(Genotypes()[i]->AsText());
      state.Pixels.push_back(View(i).Bitmap());
      state.PicturesBegun.push_back(View(i).PicturesBegun());
    }
    return state;
  }
  // A render of a copy, which leaves the genotype itself alone.
  TPixelBuffer FreshPicture(int image) const {
    auto copy = Genotypes()[image]->Clone();
    copy->PreparePhenotype();
    TPixelBuffer picture(View(image).width(), View(image).height());
    Window->RenderGenotype(*copy, picture, 1);
    return picture;
  }

  // Through the image's own pop-up menu; again to unlock.
  void ToggleLock(int image) { ChooseFromContextMenu(&View(image), Window->LockImage1); }
  void NewGeneration(int clickedView, int clicks = 1) {
    ClickView(clickedView, clicks);
    Click(Window->Button_NewGeneration);
  }
  // Moves the first link's slider in God Mode, opened from the image's menu.
  void EditInGodMode(int image) {
    const TPixelBuffer before = View(image).Bitmap();
    AnswerModal<TfrmGodMode>([](TfrmGodMode& godMode) {
      const QList<QScrollBar*> sliders =
          godMode.findChildren<QScrollBar*>(QRegularExpression("^ScrollBar_Link"));
      if (!sliders.isEmpty()) sliders.first()->setValue(sliders.first()->value() > 0 ? -250 : 250);
      godMode.accept();
    });
    ChooseFromContextMenu(&View(image), Window->GodMode1);
    // An edit that shows nothing would test nothing.
    ASSERT_FALSE(View(image).Bitmap() == before);
  }
  void PressBack() { Click(Window->Button_Back); }
  void PressForward() { Click(Window->Button_Forward); }
  void ResizeView(int image, int width, int height) { View(image).resize(width, height); }
  void LockFiveAndBreed() {
    ToggleLock(5);
    NewGeneration(2, 3);
  }
  void GoThroughTheHistoryWindow(int node) {
    Window->HistoryWindow1->trigger();
    TfrmHistory& history = *Window->HistoryWindow();
    QTest::mouseClick(history.Canvas(), Qt::LeftButton, {}, history.NodeRect(node).center());
  }
  int SessionStart = 0;

 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    SessionStart = Window->Model().CurrentNode();
  }
};

struct TRedrawCase {
  const char* Name;
  // What the user did before the redraw under test.
  std::function<void(Redraw&)> Before;
  // The press that redraws the grid.
  std::function<void(Redraw&)> Redraws;
  // The views it leaves alone, ascending.
  std::vector<int> Kept;
};
void PrintTo(const TRedrawCase& row, std::ostream* out) {
  *out << row.Name;
}

void LockFiveAndBreed(Redraw& test) {
  test.LockFiveAndBreed();
}
void NoStep(Redraw&) {}
void PressNewGeneration(Redraw& test) {
  test.NewGeneration(2);
}
void PressBack(Redraw& test) {
  test.PressBack();
}
void PressForward(Redraw& test) {
  test.PressForward();
}

// The image clicked three times is the best, which the breeding copies
// unchanged into its own place: it is kept even without a lock.
const TRedrawCase RedrawCases[] = {
    {"NewGenerationKeepsTheLockedAndTheBestImage",
     [](Redraw& t) { t.ToggleLock(5); },
     [](Redraw& t) { t.NewGeneration(2, 3); },
     {2, 5}},
    {"NewGenerationWithoutALockKeepsOnlyTheBestImage",
     NoStep,
     [](Redraw& t) { t.NewGeneration(2, 3); },
     {2}},
    {"SeveralLockedImages",
     [](Redraw& t) {
       for (int image : {0, 6, 11}) t.ToggleLock(image);
     },
     [](Redraw& t) { t.NewGeneration(2, 3); },
     {0, 2, 6, 11}},
    {"AnUnlockedImageIsDrawnAgain",
     [](Redraw& t) {
       t.LockFiveAndBreed();
       t.ToggleLock(5);
     },
     [](Redraw& t) { t.NewGeneration(7, 2); },
     {7}},
    {"BackKeepsTheImagesBothGridsShare", LockFiveAndBreed, PressBack, {2, 5}},
    {"ForwardKeepsThemToo",
     [](Redraw& t) {
       t.LockFiveAndBreed();
       t.PressBack();
     },
     PressForward,
     {2, 5}},
    {"ANodeOfTheHistoryWindowKeepsThemToo",
     [](Redraw& t) {
       t.LockFiveAndBreed();
       t.NewGeneration(2);
     },
     [](Redraw& t) { t.GoThroughTheHistoryWindow(t.SessionStart); },
     {2, 5}},
    // God Mode draws the edited image at once; a later redraw keeps it.
    {"AnImageEditedInGodModeIsKeptWhileLocked",
     [](Redraw& t) {
       t.LockFiveAndBreed();
       t.EditInGodMode(5);
     },
     PressNewGeneration,
     {2, 5}},
    // Back brings the genes from before the edit, which the view no longer shows.
    {"BackAfterAGodModeEditDrawsTheImageAgain",
     [](Redraw& t) {
       t.LockFiveAndBreed();
       t.EditInGodMode(5);
     },
     PressBack,
     {2}},
    {"AResizedViewIsDrawnAgainAtItsSize",
     [](Redraw& t) {
       t.LockFiveAndBreed();
       t.ResizeView(5, 200, 120);
     },
     PressNewGeneration,
     {2}},
};

class GridRedraw : public Redraw, public ::testing::WithParamInterface<TRedrawCase> {};

TEST_P(GridRedraw, LeavesAloneExactlyTheViewsWhosePictureWouldNotChange) {
  const TRedrawCase& row = GetParam();
  TErrorBoxes noBoxExpected;
  row.Before(*this);
  const TGridState before = State();
  row.Redraws(*this);
  const TGridState after = State();
  ASSERT_TRUE(noBoxExpected.Texts.isEmpty()) << noBoxExpected.Texts.join("\n").toStdString();

  std::vector<int> kept;
  for (int i = 0; i < ViewCount(); ++i) {
    SCOPED_TRACE("view " + std::to_string(i));
    const int drawings = after.PicturesBegun[i] - before.PicturesBegun[i];
    ASSERT_LE(drawings, 1);
    const bool sameSize = before.Pixels[i].Width() == View(i).width() &&
                          before.Pixels[i].Height() == View(i).height();
    // The genes with the values a render leaves: a kept genotype ends as if drawn.
    EXPECT_EQ(drawings == 0, after.Genes[i] == before.Genes[i] && sameSize);
    if (drawings == 0) {
      kept.push_back(i);
      EXPECT_EQ(after.Pixels[i], before.Pixels[i]);
    }
    EXPECT_EQ(after.Pixels[i], FreshPicture(i));
  }
  EXPECT_EQ(kept, row.Kept);
}

INSTANTIATE_TEST_SUITE_P(Presses, GridRedraw, ::testing::ValuesIn(RedrawCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.Name); });

TEST_F(Redraw, APictureLeftHalfDrawnByAFailedRedrawIsDrawnAgain) {
  ToggleLock(5);
  NewGeneration(2, 3);
  // A weight edited in place, and a render that fails after that image's
  // coarse pass.
  Genotypes()[1]->ConnectList[0]->Weight += 0.5;
  Genotypes()[3]->PhenotypePrepared = false;
  {
    TErrorBoxes boxes;
    EXPECT_FALSE(Guarded([this] { Window->RedrawAllImages(); }));
    ASSERT_EQ(boxes.Texts.size(), 1);
  }
  ASSERT_FALSE(View(1).Bitmap() == FreshPicture(1));
  Genotypes()[3]->PreparePhenotype();
  const TGridState before = State();
  Window->RedrawAllImages();
  for (int i = 0; i < ViewCount(); ++i) {
    EXPECT_EQ(View(i).PicturesBegun() - before.PicturesBegun[i], i == 1 ? 1 : 0) << i;
    EXPECT_EQ(View(i).Bitmap(), FreshPicture(i)) << i;
  }
}

}  // namespace
