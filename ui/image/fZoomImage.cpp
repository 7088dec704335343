#include "fZoomImage.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <algorithm>

#include "fExportImage.h"
#include "uAnchors.h"
#include "uGuard.h"
#include "uImageFiles.h"
#include "uPictureGenes.h"
#include "uSaveFileDialog.h"
#include "uSettings.h"

namespace {

// The controls are laid out for a client area of DesignClientSize, the
// inside of a window of OuterSize with a classic frame.
constexpr QSize OuterSize(599, 476);
constexpr QSize DesignClientSize(591, 445);
constexpr QSize InitialImageSize(561, 385);
// The Redraw button and some of the image stay in view.
constexpr QSize MinimumClientSize(200, 160);
constexpr int ZoomWindowGap = 8;
constexpr int CascadeStep = 24;
constexpr int CascadeSteps = 8;

struct TResolutionItem {
  const char* Name;
  const char* Caption;
};
// The caption sets the size, not the item's name.
constexpr TResolutionItem ResolutionItems[] = {
    {"N640x4801", "640x480"},     {"N800x6001", "800x600"},     {"N1024x7681", "1024x768"},
    {"N1280x10241", "1280x1024"}, {"N1450x1050", "1400x1050"}, {"N1600x12001", "1600x1200"},
};

}  // namespace

QPoint ZoomWindowPlace(const QRect& mainFrame, const QSize& zoomFrame, const QRect& screen, int openWindows) {
  const int step = CascadeStep * (openWindows % CascadeSteps);
  int left = mainFrame.right() + 1 + ZoomWindowGap + step;
  if (left + zoomFrame.width() > screen.right() + 1) {
    const int onTheLeft = mainFrame.left() - ZoomWindowGap - zoomFrame.width() + step;
    // Past both sides, the window overlaps the main window at the screen's
    // right edge, and the cascade runs leftwards from there.
    left = onTheLeft >= screen.left() ? onTheLeft : screen.right() + 1 - zoomFrame.width() - step;
  }
  left = std::max(screen.left(), std::min(left, screen.right() + 1 - zoomFrame.width()));
  int top = mainFrame.top() + step;
  top = std::max(screen.top(), std::min(top, screen.bottom() + 1 - zoomFrame.height()));
  return {left, top};
}

namespace {
QPointer<QWidget> ZoomOwner;
}  // namespace

void TfrmZoomImage::SetOwner(QWidget* owner) { ZoomOwner = owner; }

TfrmZoomImage* TfrmZoomImage::ShowZoom(const TGenotype& genotype, const TNoise& noise,
                                       const TRenderOptions& renderOptions) {
  // A child of the main window, so that it goes when the program does, but
  // a window of its own that outlives whatever window opened it.
  auto* window = new TfrmZoomImage(ZoomOwner, genotype, noise, renderOptions);
  window->PlaceBesideMainWindow();
  window->show();
  window->Button_RedrawClick();
  return window;
}

TfrmZoomImage::TfrmZoomImage(QWidget* parent, const TGenotype& genotype, const TNoise& noise,
                             const TRenderOptions& renderOptions)
    : QWidget(parent, Qt::Window),
      FZoomGenotype(std::make_unique<TGenotype>(genotype.NEATPopulation)),
      FNoise(noise),
      FRenderOptions(renderOptions) {
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName("frmZoomImage");
  setWindowTitle("Zoom Image");
  genotype.CopyTo(*FZoomGenotype);
  FZoomGenotype->PreparePhenotype();
  CreateControls();
  SetOuterSize(*this, OuterSize, false);
  setMinimumSize(MinimumClientSize);
  // Each opens beside the main window, at the size the last one had.
  KeepWindowPlace(*this, TKeptPlace::kpSize);
}

void TfrmZoomImage::PlaceBesideMainWindow() {
  const QWidget* owner = ZoomOwner;
  QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  int openWindows = 0;
  if (owner)
    for (const TfrmZoomImage* other : owner->findChildren<TfrmZoomImage*>(Qt::FindDirectChildrenOnly))
      if (other != this && other->isVisible()) ++openWindows;
  const QRect available = screen->availableGeometry();
  const QRect mainFrame = owner ? owner->frameGeometry() : QRect(available.topLeft(), QSize(0, 0));
  const QSize frame = size().grownBy(FrameMarginsOf(*this));
  // move() places the frame of a top-level window.
  move(ZoomWindowPlace(mainFrame, frame, available, openWindows));
}

void TfrmZoomImage::CreateControls() {
  resize(DesignClientSize);
  Panel1 = new QFrame(this);
  Panel1->setObjectName("Panel1");
  PlaceAnchored(Panel1, {8, 8, 577, 401}, akAll);
  Shape1 = new QFrame(Panel1);
  Shape1->setObjectName("Shape1");
  Shape1->setStyleSheet("background-color: black");
  PlaceAnchored(Shape1, {0, 0, 577, 401}, akAll);

  ScrollBox1 = new QScrollArea(Panel1);
  ScrollBox1->setObjectName("ScrollBox1");
  ScrollBox1->setFrameShape(QFrame::NoFrame);
  // Where the box is larger than the image it shows the black of the frame.
  QPalette black = ScrollBox1->viewport()->palette();
  black.setColor(QPalette::Window, Qt::black);
  ScrollBox1->viewport()->setPalette(black);
  PlaceAnchored(ScrollBox1, {8, 8, 561, 385}, akAll);
  Image = new TImageView(nullptr);
  Image->setObjectName("Image");
  Image->resize(InitialImageSize);
  ScrollBox1->setWidget(Image);
  // Until a resolution is chosen the image fills the box, so that no black
  // band is left where the window came out larger than designed.
  ScrollBox1->setWidgetResizable(true);
  ScrollBox1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  Button_Redraw = new QPushButton("&Redraw", this);
  Button_Redraw->setObjectName("Button_Redraw");
  Button_Redraw->setAutoDefault(true);
  PlaceAnchored(Button_Redraw, {504, 416, 75, 25}, akRight | akBottom);
  connect(Button_Redraw, &QPushButton::clicked, this, [this] { Guarded([this] { Button_RedrawClick(); }); });

  CreatePopupMenu();
}

void TfrmZoomImage::CreatePopupMenu() {
  PopupMenu_Zoomed = new QMenu(this);
  PopupMenu_Zoomed->setObjectName("PopupMenu_Zoomed");
  SetResolution1 = PopupMenu_Zoomed->addMenu("Set Resolution");
  SetResolution1->setObjectName("SetResolution1");
  for (const TResolutionItem& entry : ResolutionItems) {
    QAction* item = SetResolution1->addAction(entry.Caption);
    item->setObjectName(entry.Name);
    connect(item, &QAction::triggered, this, [this, item] { Guarded([&] { SetResolution_Click(*item); }); });
  }
  SaveImage1 = PopupMenu_Zoomed->addAction("&Save Image");
  SaveImage1->setObjectName("SaveImage1");
  connect(SaveImage1, &QAction::triggered, this, [this] { Guarded([this] { SaveImage1Click(); }); });
  QAction* exportImage = PopupMenu_Zoomed->addAction("&Export Image…");
  exportImage->setObjectName("ExportImage1");
  connect(exportImage, &QAction::triggered, this, [this] {
    Guarded([this] { ExecuteExportImageDialog(this, *FZoomGenotype, FNoise, FRenderOptions); });
  });
  Image->SetPopupMenu(PopupMenu_Zoomed);
}

void TfrmZoomImage::RenderZoom(int step) {
  TBusyCursor busy;
  TPixelBuffer& bitmap = Image->Bitmap();
  bitmap.SetSize(Image->width(), Image->height());
  bitmap.Clear(0);
  // Whatever was drawn before a failure is shown too.
  struct TScheduleRepaint {
    TImageView* View;
    ~TScheduleRepaint() { View->update(); }
  } repaint{Image};
  ::RenderGenotype(*FZoomGenotype, bitmap, step, FNoise, FRenderOptions);
}

void TfrmZoomImage::RenderCoarseThenFull() {
  RenderZoom(8);
  // A repaint asked for now would only come at the window system's next
  // frame, after the full pass: the coarse image is painted at once.
  Image->RepaintNow();
  QPointer<TfrmZoomImage> self(this);
  QCoreApplication::processEvents();
  // The user may have closed the window while the coarse image was shown.
  if (!self || !isVisible()) return;
  RenderZoom(1);
}

void TfrmZoomImage::Button_RedrawClick() { RenderCoarseThenFull(); }

void TfrmZoomImage::SetResolution_Click(QAction& item) {
  const TZoomResolution resolution = ResolutionFromCaption(item.text().toStdString());
  // The scroll box offers scroll bars; the window keeps its size.
  ScrollBox1->setWidgetResizable(false);
  Image->resize(resolution.Width, resolution.Height);
  RenderCoarseThenFull();
}

void TfrmZoomImage::SaveImage1Click() {
  ExecuteSaveImageDialog(
      this, Image->Bitmap(),
      NetworkXml(*FZoomGenotype, PictureOptionsOf(*FZoomGenotype, FRenderOptions)));
}

void ExecuteSaveImageDialog(QWidget* parent, const TPixelBuffer& bitmap, const std::string& genes) {
  // The name as typed decides the format; nothing is appended to it.
  const QString fileName = ExecuteSaveFileDialog(
      parent, {"SaveDialog_SaveImage",
               {"JPG Files (*.jpg)", "BMP Files (*.bmp)", "PNG Files (*.png)"},
               "*.jpg",
               QString()});
  if (fileName.isEmpty()) return;
  SaveImage(bitmap, QFile::encodeName(fileName).toStdString(), genes);
}
