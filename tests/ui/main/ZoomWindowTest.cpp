// The zoom window: its size, its own copy of the genotype, the resolutions,
// and the coarse pass before the full one.
#include <QCheckBox>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "fZoomImage.h"
#include "uGuiTestSupport.h"
#include "uMainWindowFixture.h"

namespace {

struct TCaptionCase {
  const char* Caption;
  TZoomResolution Expected;
};
void PrintTo(const TCaptionCase& row, std::ostream* out) {
  *out << row.Caption;
}

class ZoomResolutionCaption : public ::testing::TestWithParam<TCaptionCase> {};

TEST_P(ZoomResolutionCaption, GivesWidthAndHeight) {
  EXPECT_EQ(ResolutionFromCaption(GetParam().Caption), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Captions, ZoomResolutionCaption,
                         ::testing::Values(TCaptionCase{"640x480", {640, 480}},
                                           TCaptionCase{"&1400x1050", {1400, 1050}},
                                           TCaptionCase{"1&600x12&00", {1600, 1200}}));

TEST(ZoomResolutionCaption, FailsTheConversionWithoutTwoIntegers) {
  for (const char* caption :
       {"x480", "640x", "640*480", "1024x768x2", "six forty x 480", "640 x 480"})
    EXPECT_THROW(ResolutionFromCaption(caption), EConvertError) << caption;
}

class ZoomWindow : public MainWindowFixture {
 protected:
  TfrmZoomImage* OpenZoom(int viewIndex) {
    return TfrmZoomImage::ShowZoom(*Genotypes()[viewIndex], Window->Noise(),
                                   [this] { return Window->RenderOptions(); });
  }
};

TEST_F(ZoomWindow, OpensAtItsDesignSizeAndDrawsTheWholeView) {
  TfrmZoomImage* zoom = OpenZoom(0);
  EXPECT_EQ(zoom->windowTitle(), "Zoom Image");
  EXPECT_EQ(zoom->frameGeometry().size(), QSize(599, 476));
  EXPECT_TRUE(zoom->isVisible());
  EXPECT_FALSE(zoom->isModal());
  // The controls as designed, in the design's client area.
  zoom->resize(591, 445);
  EXPECT_EQ(zoom->Panel1->geometry(), QRect(8, 8, 577, 401));
  EXPECT_EQ(zoom->ScrollBox1->geometry(), QRect(8, 8, 561, 385));
  EXPECT_EQ(zoom->Button_Redraw->text(), "&Redraw");
  EXPECT_EQ(zoom->Button_Redraw->geometry().topLeft(), QPoint(504, 416));
  ASSERT_EQ(zoom->Image->Bitmap().Width(), 561);
  ASSERT_EQ(zoom->Image->Bitmap().Height(), 385);
  TPixelBuffer expected(561, 385);
  Window->RenderGenotype(const_cast<TGenotype&>(zoom->ZoomGenotype()), expected, 1);
  EXPECT_EQ(zoom->Image->Bitmap(), expected);
}

TEST_F(ZoomWindow, LeavesTheMainWindowsControlsWithoutNativeWindows) {
  OpenZoom(0);
  for (QWidget* control : Window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (!control->isWindow()) {
      EXPECT_FALSE(control->internalWinId()) << control->objectName().toStdString();
    }
  }
}

TEST_F(ZoomWindow, FollowsTheWindowEdges) {
  TfrmZoomImage* zoom = OpenZoom(0);
  zoom->resize(700, 500);
  EXPECT_EQ(zoom->Panel1->geometry(), QRect(8, 8, 686, 456));
  EXPECT_EQ(zoom->Button_Redraw->geometry().topLeft(), QPoint(613, 471));
  EXPECT_EQ(zoom->Image->size(), QSize(561, 385));
}

// Records the right-most column of the buffer at every paint of the view.
class TPaintSpy : public QObject {
 public:
  explicit TPaintSpy(TImageView* view) : FView(view) { view->installEventFilter(this); }
  std::vector<bool> LastColumnDrawn;

  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    const TPixelBuffer& bitmap = FView->Bitmap();
    if (event->type() == QEvent::Paint && !bitmap.Empty())
      LastColumnDrawn.push_back(AlphaOf(bitmap.Pixel(bitmap.Width() - 1, 0)) != 0);
    return false;
  }

 private:
  TImageView* FView;
};

TEST_F(ZoomWindow, ShowsTheCoarsePassBeforeTheFullPass) {
  TfrmZoomImage* zoom = OpenZoom(1);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(zoom));
  QCoreApplication::processEvents();
  TPaintSpy spy(zoom->Image);
  Click(zoom->Button_Redraw);
  QCoreApplication::processEvents();
  // 561 is no multiple of 8: the coarse pass leaves the last column to the full pass.
  ASSERT_GE(spy.LastColumnDrawn.size(), 2u);
  EXPECT_FALSE(spy.LastColumnDrawn.front());
  EXPECT_TRUE(spy.LastColumnDrawn.back());
}

struct TResolutionCase {
  const char* Item;
  QSize Size;
};
void PrintTo(const TResolutionCase& row, std::ostream* out) {
  *out << row.Item;
}

class ZoomWindowResolution : public ZoomWindow,
                             public ::testing::WithParamInterface<TResolutionCase> {};

TEST_P(ZoomWindowResolution, SetsTheImageSizeAndKeepsTheWindowSize) {
  TfrmZoomImage* zoom = OpenZoom(2);
  QAction* item = zoom->SetResolution1->findChild<QAction*>(GetParam().Item);
  ASSERT_NE(item, nullptr);
  item->trigger();
  EXPECT_EQ(zoom->Image->size(), GetParam().Size);
  EXPECT_EQ(zoom->Image->Bitmap().Width(), GetParam().Size.width());
  EXPECT_EQ(zoom->Image->Bitmap().Height(), GetParam().Size.height());
  EXPECT_EQ(AlphaOf(zoom->Image->Bitmap().Pixel(GetParam().Size.width() - 1,
                                                GetParam().Size.height() - 1)),
            255);
  EXPECT_EQ(zoom->frameGeometry().size(), QSize(599, 476));
  EXPECT_TRUE(zoom->ScrollBox1->horizontalScrollBar()->maximum() > 0);
}

INSTANTIATE_TEST_SUITE_P(Items, ZoomWindowResolution,
                         ::testing::Values(TResolutionCase{"N640x4801", {640, 480}},
                                           TResolutionCase{"N800x6001", {800, 600}},
                                           TResolutionCase{"N1024x7681", {1024, 768}},
                                           TResolutionCase{"N1280x10241", {1280, 1024}},
                                           TResolutionCase{"N1450x1050", {1400, 1050}},
                                           TResolutionCase{"N1600x12001", {1600, 1200}}));

TEST_F(ZoomWindow, MenuOffersTheResolutionsThenSaving) {
  TfrmZoomImage* zoom = OpenZoom(0);
  QStringList items;
  for (QAction* action : zoom->PopupMenu_Zoomed->actions()) items << action->text();
  EXPECT_EQ(items, QStringList({"Set Resolution", "&Save Image", "&Export Image…"}));
  items.clear();
  for (QAction* action : zoom->SetResolution1->actions()) items << action->text();
  EXPECT_EQ(items,
            QStringList({"640x480", "800x600", "1024x768", "1280x1024", "1400x1050", "1600x1200"}));
}

TEST_F(ZoomWindow, KeepsItsOwnCopyOfTheGenotype) {
  TfrmZoomImage* first = OpenZoom(3);
  TfrmZoomImage* second = OpenZoom(3);
  const TPixelBuffer shownBefore = first->Image->Bitmap();
  for (TConnect* link : Genotypes()[3]->ConnectList) link->Weight = -link->Weight;
  Click(Window->Button_Restart);
  Click(first->Button_Redraw);
  EXPECT_EQ(first->Image->Bitmap(), shownBefore);

  QPointer<TfrmZoomImage> closed = second;
  second->close();
  ProcessEventsAndDeletes();
  EXPECT_TRUE(closed.isNull());
  Click(first->Button_Redraw);
  EXPECT_EQ(first->Image->Bitmap(), shownBefore);
}

TEST_F(ZoomWindow, ARedrawAfterTheInputsChangedReportsTheMissingInputs) {
  TfrmZoomImage* zoom = OpenZoom(0);
  Click(Window->cbPerlinNoise);
  TErrorBoxes boxes;
  Click(zoom->Button_Redraw);
  ASSERT_EQ(boxes.Texts.size(), 1);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(zoom->isVisible());
}

}  // namespace
