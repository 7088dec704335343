// The zoom window: its size, its own copy of the genotype, the resolutions,
// and the coarse pass before the full one.
#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>

#include "fZoomImage.h"
#include "uGuiTestSupport.h"
#include "uMainWindowFixture.h"

namespace {

// Opens zoom windows on genotypes of the main window and checks them through their public widgets
// and the buffer behind the image. The fixture supplies the main window. A test opens a zoom
// through ShowZoom or the context menu, changes its size, resolution or source, and compares
// geometry or pixels. Pictures are compared with a fresh rendering or with a buffer taken earlier
// in the same test. The placement cases need no window, since they call the placement function
// with plain rectangles.
class ZoomWindow : public MainWindowFixture {
 protected:
  // Hands over the genotype together with the noise and render options the main window has at this
  // moment. The index goes into Genotypes() unchecked. The tests do not delete the window they get
  // back; closing it does that.
  TfrmZoomImage* OpenZoom(int viewIndex) {
    return TfrmZoomImage::ShowZoom(*Genotypes()[viewIndex], Window->Noise(),
                                   Window->RenderOptions());
  }
};

TEST_F(ZoomWindow, OpensAtItsDesignSizeAndDrawsTheWholeView) {
  TfrmZoomImage* zoom = OpenZoom(0);
  EXPECT_EQ(zoom->windowTitle(), "Zoom Image");
  // The size with the frame included, so the client area depends on the window system. That is why
  // the design's client area, 591 x 445, is set explicitly before the fixed positions are checked
  // below.
  EXPECT_EQ(zoom->frameGeometry().size(), QSize(599, 476));
  EXPECT_TRUE(zoom->isVisible());
  EXPECT_FALSE(zoom->isModal());
  // The image fills the scroll box, whatever client area the frame leaves,
  // and is drawn at that size.
  const QSize shown = zoom->Image->size();
  EXPECT_EQ(shown, zoom->ScrollBox1->viewport()->size());
  ASSERT_EQ(zoom->Image->Bitmap().Width(), shown.width());
  ASSERT_EQ(zoom->Image->Bitmap().Height(), shown.height());
  TPixelBuffer expected(shown.width(), shown.height());
  // The expected picture comes from the main window's own renderer, fed with the zoom's genotype
  // and a buffer of the same size. The cast is needed because the renderer takes a genotype it may
  // change.
  Window->RenderGenotype(const_cast<TGenotype&>(zoom->ZoomGenotype()), expected, 1);
  EXPECT_EQ(zoom->Image->Bitmap(), expected);
  // The controls as designed, in the design's client area.
  zoom->resize(591, 445);
  EXPECT_EQ(zoom->Panel1->geometry(), QRect(8, 8, 577, 401));
  EXPECT_EQ(zoom->ScrollBox1->geometry(), QRect(8, 8, 561, 385));
  EXPECT_EQ(zoom->Button_Redraw->text(), "&Redraw");
  EXPECT_EQ(zoom->Button_Redraw->geometry().topLeft(), QPoint(504, 416));
  EXPECT_EQ(zoom->Image->size(), QSize(561, 385));
}

// Opening a zoom must not turn the main window's child controls into native windows.
// internalWinId() reports an existing handle and is zero without one, whereas winId() would create
// the handle and spoil the check. Children that are windows themselves, as an open zoom is, are
// skipped.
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
  // The client area grows from the design's 591 x 445 by 109 and 55. The panel grows by the same
  // amounts, 577 + 109 = 686 and 401 + 55 = 456, while the button keeps its size and moves from
  // (504, 416) to (613, 471).
  zoom->resize(700, 500);
  EXPECT_EQ(zoom->Panel1->geometry(), QRect(8, 8, 686, 456));
  EXPECT_EQ(zoom->Button_Redraw->geometry().topLeft(), QPoint(613, 471));
  // No black band: the image grows with the box until a resolution is set.
  EXPECT_EQ(zoom->Image->size(), QSize(670, 440));
  zoom->SetResolution1->findChild<QAction*>("N640x4801")->trigger();
  EXPECT_EQ(zoom->Image->size(), QSize(640, 480));
  zoom->resize(800, 600);
  EXPECT_EQ(zoom->Image->size(), QSize(640, 480)) << "a chosen resolution stays";
}

TEST_F(ZoomWindow, KeepsItsControlsInViewAtItsMinimumSize) {
  TfrmZoomImage* zoom = OpenZoom(0);
  // Qt clamps the request to the minimum size, so the layout is checked at the smallest size a
  // user can reach. The lower bounds on the width and the viewport height keep a tiny minimum from
  // passing.
  zoom->resize(50, 40);
  EXPECT_EQ(zoom->size(), zoom->minimumSize());
  EXPECT_GE(zoom->minimumWidth(), 100);
  const QRect client = zoom->rect();
  EXPECT_TRUE(client.contains(zoom->Button_Redraw->geometry())) << "Redraw in view";
  EXPECT_TRUE(client.contains(zoom->Panel1->geometry()));
  EXPECT_FALSE(zoom->Button_Redraw->geometry().intersects(zoom->Panel1->geometry()));
  EXPECT_GT(zoom->ScrollBox1->viewport()->height(), 50);
}

// One call of ZoomWindowPlace: the main window's frame as x, y, width and height, the number of
// zoom windows already open, and the top left corner expected for the next one.
struct TPlaceCase {
  const char* Name;
  QRect MainFrame;
  int OpenWindows;
  QPoint Expected;
};
// GoogleTest finds this overload by argument type and prints the row's name in a failure, instead
// of the bytes of the struct.
void PrintTo(const TPlaceCase& row, std::ostream* out) { *out << row.Name; }

class ZoomWindowPlacement : public ::testing::TestWithParam<TPlaceCase> {};

// A 600 x 480 zoom frame on a 1600 x 1000 screen.
TEST_P(ZoomWindowPlacement, BesideTheMainWindowCascadingAndOnTheScreen) {
  EXPECT_EQ(ZoomWindowPlace(GetParam().MainFrame, {600, 480}, {0, 0, 1600, 1000}, GetParam().OpenWindows),
            GetParam().Expected);
}

// The gap beside the main window is 8 and a cascade step is 24 both ways. On the right that gives
// 100 + 780 + 8 = 888, and two steps give 936, 98. On the left it is 900 - 600 - 8 = 292. With
// room on neither side the frame ends at the screen edge, 1600 - 600 = 1000, and steps back to
// 976. A frame that would end at 700 + 480 = 1180 moves up to 1000 - 480 = 520.
INSTANTIATE_TEST_SUITE_P(
    Places, ZoomWindowPlacement,
    ::testing::Values(TPlaceCase{"RightOfTheMainWindow", {100, 50, 780, 612}, 0, {888, 50}},
                      TPlaceCase{"EachOpenWindowOneStepFurther", {100, 50, 780, 612}, 2, {936, 98}},
                      TPlaceCase{"LeftWhereTheRightHasNoRoom", {900, 50, 600, 612}, 0, {292, 50}},
                      TPlaceCase{"InsideTheScreenWhereNeitherSideHasRoom", {410, 194, 780, 612}, 0, {1000, 194}},
                      TPlaceCase{"ThenCascadingLeftwards", {410, 194, 780, 612}, 1, {976, 218}},
                      TPlaceCase{"NeverBelowTheScreen", {100, 700, 780, 280}, 0, {888, 520}},
                      TPlaceCase{"TheCascadeStartsOverAfterEightSteps", {100, 50, 780, 612}, 8, {888, 50}}));

TEST_F(ZoomWindow, OpensBesideTheMainWindowNotInTheCorner) {
  TfrmZoomImage* first = OpenZoom(0);
  TfrmZoomImage* second = OpenZoom(1);
  EXPECT_NE(first->frameGeometry().topLeft(), QPoint(0, 0));
  EXPECT_NE(first->frameGeometry().topLeft(), second->frameGeometry().topLeft()) << "cascading";
  EXPECT_TRUE(first->screen()->availableGeometry().contains(first->frameGeometry()));
}

// Records the right-most column of the buffer at every paint of the view.
class TPaintSpy : public QObject {
 public:
  // Qt drops the filter by itself when the spy is destroyed, so a spy on the stack needs no
  // clean-up.
  explicit TPaintSpy(TImageView* view) : FView(view) { view->installEventFilter(this); }
  std::vector<bool> LastColumnDrawn;

  // Runs before the view handles the event, so it sees the buffer that is about to be painted. An
  // empty buffer has no last column and is left out. Returning false lets the view go on and
  // paint.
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
  ASSERT_TRUE(QTest::qWaitForWindowExposed(zoom, WaitLimitMilliseconds));
  // Paints still pending from the opening are worked off before the spy is installed. Otherwise
  // they would be recorded ahead of the coarse pass, and front() would show a finished picture.
  QCoreApplication::processEvents();
  TPaintSpy spy(zoom->Image);
  Click(zoom->Button_Redraw);
  // The coarse pass is painted at once, the full pass when the window
  // system next paints.
  EXPECT_TRUE(WaitUntil([&] { return spy.LastColumnDrawn.size() >= 2; }));
  // 561 is no multiple of 8: the coarse pass leaves the last column to the full pass.
  ASSERT_GE(spy.LastColumnDrawn.size(), 2u);
  // 70 blocks of 8 cover columns 0 to 559, so column 560 is still transparent in the first
  // recorded paint and drawn in the last one.
  EXPECT_FALSE(spy.LastColumnDrawn.front());
  EXPECT_TRUE(spy.LastColumnDrawn.back());
}

// Item is the action's object name, not its caption, and the size is not derived from it:
// N1450x1050 stands for 1400 x 1050.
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
  // An opaque pixel in the far corner shows that the drawing reached the end of the new buffer. It
  // is read without waiting, so the picture must be complete when trigger() returns.
  EXPECT_EQ(AlphaOf(zoom->Image->Bitmap().Pixel(GetParam().Size.width() - 1,
                                                GetParam().Size.height() - 1)),
            255);
  EXPECT_EQ(zoom->frameGeometry().size(), QSize(599, 476));
  // Even the smallest resolution, 640 wide, exceeds the scroll box, so the image scrolls instead
  // of enlarging the window.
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
  // Negated weights would alter the picture if the zoom still drew from the main window's
  // genotype. Button_Restart is pressed as well before the redraw, and the picture must match the
  // one from before both.
  for (TConnect* link : Genotypes()[3]->ConnectList) link->Weight = -link->Weight;
  Click(Window->Button_Restart);
  Click(first->Button_Redraw);
  EXPECT_EQ(first->Image->Bitmap(), shownBefore);

  // Closing deletes the window later, through the event loop. The guarded pointer turns null once
  // that has happened, and the first window must still be able to redraw from its own copy.
  QPointer<TfrmZoomImage> closed = second;
  second->close();
  ProcessEventsAndDeletes();
  EXPECT_TRUE(closed.isNull());
  Click(first->Button_Redraw);
  EXPECT_EQ(first->Image->Bitmap(), shownBefore);
}

// The main window's option boxes: a zoom window opened before one of them
// changes keeps drawing with the options it was opened with.
class ZoomWindowOptions : public MainWindowFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(ZoomWindowOptions, ARedrawAfterAnOptionChangedInTheMainWindowDrawsTheSamePicture) {
  ChooseFromContextMenu(&View(0), Window->ZoomImage1);
  // The context menu returns no pointer, so the zoom is looked up among the main window's
  // children. Exactly one is expected, which makes first() the window just opened.
  const QList<TfrmZoomImage*> zooms = Window->findChildren<TfrmZoomImage*>();
  ASSERT_EQ(zooms.size(), 1);
  TfrmZoomImage* zoom = zooms.first();
  const TPixelBuffer before = zoom->Image->Bitmap();
  Click(Window->findChild<QCheckBox*>(GetParam()));
  TErrorBoxes boxes;
  Click(zoom->Button_Redraw);
  EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join("; ").toStdString();
  EXPECT_TRUE(zoom->Image->Bitmap() == before);
  // No override cursor may be left on the application's stack after the redraw.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The values are object names of the main window's check boxes, looked up by findChild.
INSTANTIATE_TEST_SUITE_P(Boxes, ZoomWindowOptions, ::testing::Values("cbUseColor", "cbCoords", "cbPerlinNoise"));

}  // namespace
