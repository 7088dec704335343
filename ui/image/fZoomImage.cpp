#include "fZoomImage.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <charconv>

#include "fExportImage.h"
#include "fVisaro.h"
#include "uAnchors.h"
#include "uGuard.h"
#include "uImageFiles.h"
#include "uNEATStrFunctions.h"

namespace {

// The controls are laid out for a client area of DesignClientSize, the
// inside of a window of OuterSize with a classic frame.
constexpr QSize OuterSize(599, 476);
constexpr QSize DesignClientSize(591, 445);
constexpr QSize InitialImageSize(561, 385);

struct TResolutionItem {
  const char* Name;
  const char* Caption;
};
// The caption sets the size, not the item's name.
constexpr TResolutionItem ResolutionItems[] = {
    {"N640x4801", "640x480"},     {"N800x6001", "800x600"},     {"N1024x7681", "1024x768"},
    {"N1280x10241", "1280x1024"}, {"N1450x1050", "1400x1050"}, {"N1600x12001", "1600x1200"},
};

int StrToInt(const std::string& text) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [last, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || last != end)
    throw EConvertError(Format("'%s' is not a valid integer value", text));
  return value;
}

}  // namespace

TZoomResolution ResolutionFromCaption(const std::string& caption) {
  const std::string plain = ReplaceAll("&", "", caption);
  return {StrToInt(TextBefore("x", plain)), StrToInt(TextAfter("x", plain))};
}

TfrmZoomImage* TfrmZoomImage::ShowZoom(const TGenotype& genotype, const TNoise& noise,
                                       std::function<TRenderOptions()> renderOptions) {
  // A child of the main window, so that it goes when the program does, but
  // a window of its own that outlives whatever window opened it.
  auto* window = new TfrmZoomImage(frmVisaro, genotype, noise, std::move(renderOptions));
  window->show();
  window->Button_RedrawClick();
  return window;
}

TfrmZoomImage::TfrmZoomImage(QWidget* parent, const TGenotype& genotype, const TNoise& noise,
                             std::function<TRenderOptions()> renderOptions)
    : QWidget(parent, Qt::Window),
      FZoomGenotype(std::make_unique<TGenotype>(genotype.NEATPopulation)),
      FNoise(noise),
      FRenderOptions(std::move(renderOptions)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName("frmZoomImage");
  setWindowTitle("Zoom Image");
  genotype.CopyTo(*FZoomGenotype);
  FZoomGenotype->PreparePhenotype();
  CreateControls();
  SetOuterSize(*this, OuterSize, false);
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
    Guarded([this] { ExecuteExportImageDialog(this, *FZoomGenotype, FNoise, FRenderOptions()); });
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
  ::RenderGenotype(*FZoomGenotype, bitmap, step, FNoise, FRenderOptions());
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
  Image->resize(resolution.Width, resolution.Height);
  RenderCoarseThenFull();
}

void TfrmZoomImage::SaveImage1Click() { ExecuteSaveImageDialog(this, Image->Bitmap()); }

void ExecuteSaveImageDialog(QWidget* parent, const TPixelBuffer& bitmap) {
  QFileDialog dialog(parent);
  dialog.setObjectName("SaveDialog_SaveImage");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters({"JPG Files (*.jpg)", "BMP Files (*.bmp)", "PNG Files (*.png)"});
  // The name as typed decides the format; nothing is appended to it.
  dialog.setDefaultSuffix(QString());
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.selectFile("*.jpg");
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  SaveImage(bitmap, QFile::encodeName(dialog.selectedFiles().first()).toStdString());
}
