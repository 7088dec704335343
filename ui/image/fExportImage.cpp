/*
 * Collects the settings for a genotype's picture in a dialog and hands them, as a self-contained
 * job, to a queue that keeps running after the dialog has closed. The dialog works on its own copy
 * of the genotype, and its size and format boxes are indexed in step with FPresets and Formats.
 * Button_ExportClick validates the input, copies the genotype once more into the job and passes it
 * to the single exports window. That window owns the queue; progress and results arrive on the
 * queue's thread and are posted through FInbox, so that ShowStatus and ShowEnd touch the widgets
 * on the window's own thread.
 */
#include "fExportImage.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWindow>
#include <cmath>

#include "uGuard.h"
#include "uUiInbox.h"

namespace {

// A4, A3 and A2 at 300 dots per inch: 210 x 297 mm and so on.
constexpr struct {
  // Sides are in pixels, rounded to the nearest: 210 mm / 25.4 × 300 = 2480.3, so 2480, and 297 mm
  // gives 3507.9, so 3508.
  const char* Name;
  int ShortSide;
  int LongSide;
} PaperSizes[] = {{"A4", 2480, 3508}, {"A3", 3508, 4961}, {"A2", 4961, 7016}};

// Each arg() fills the lowest-numbered marker left, so the calls must stay in this order: "QHD",
// 2560, 1440 becomes "QHD (2560 × 1440)".
QString SizeCaption(const char* name, int width, int height) {
  return QString("%1 (%2 × %3)").arg(name).arg(width).arg(height);
}

QString FormatCaption(TImageFileFormat format) {
  switch (format) {
    case TImageFileFormat::ifPNG:
      return "PNG";
    case TImageFileFormat::ifJPEG:
      return "JPEG";
    case TImageFileFormat::ifBMP:
      return "BMP";
  }
  // Reached only by a value outside the enumerators above.
  return {};
}

// The order is that of the items in cbFormat, whose current index is used directly as an index
// into this array.
constexpr TImageFileFormat Formats[] = {TImageFileFormat::ifPNG, TImageFileFormat::ifJPEG,
                                        TImageFileFormat::ifBMP};

// Turns a name into the bytes the platform uses for file names; the exports window reverses this
// with QFile::decodeName before showing a name.
std::string LocalName(const QString& name) {
  return QFile::encodeName(name).toStdString();
}

}  // namespace

// The dialog adds the captions to cbSize in this order and looks the chosen index up in the same
// list, so the two must not be sorted or filtered separately. Without a primary screen the list
// simply starts with Full HD.
std::vector<TExportSizePreset> ExportSizePresets() {
  std::vector<TExportSizePreset> presets;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    // Qt reports the screen in device-independent pixels; the ratio turns them into physical ones:
    // 1280 × 720 at a ratio of 1.5 gives 1920 × 1080.
    const QSize size = screen->size() * screen->devicePixelRatio();
    presets.push_back(
        {SizeCaption("Screen", size.width(), size.height()), size.width(), size.height()});
  }
  presets.push_back({SizeCaption("Full HD", 1920, 1080), 1920, 1080});
  presets.push_back({SizeCaption("QHD", 2560, 1440), 2560, 1440});
  presets.push_back({SizeCaption("4K", 3840, 2160), 3840, 2160});
  presets.push_back({SizeCaption("8K", 7680, 4320), 7680, 4320});
  for (const auto& paper : PaperSizes) {
    presets.push_back({SizeCaption((std::string(paper.Name) + " portrait, 300 dpi").c_str(),
                                   paper.ShortSide, paper.LongSide),
                       paper.ShortSide, paper.LongSide});
    presets.push_back({SizeCaption((std::string(paper.Name) + " landscape, 300 dpi").c_str(),
                                   paper.LongSide, paper.ShortSide),
                       paper.LongSide, paper.ShortSide});
  }
  // The zero width is what cbSizeChange recognises as the custom entry.
  presets.push_back({"Custom", 0, 0});
  return presets;
}

// ---- The exports window ----

TfrmExports& TfrmExports::Instance() {
  // The pointer clears itself when the window is deleted, so it can't be left dangling after the
  // deletion at quitting.
  static QPointer<TfrmExports> window;
  if (!window) {
    window = new TfrmExports();
    // A running export is cancelled and its thread joined before the
    // program's static objects (the renderer's threads) go.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, window, [] { delete window; });
  }
  return *window;
}

TfrmExports::TfrmExports() : QWidget(nullptr, Qt::Window) {
  setObjectName("frmExports");
  setWindowTitle("Exports");
  // An open exports window doesn't keep the program running once its other windows are closed.
  setAttribute(Qt::WA_QuitOnClose, false);
  auto* layout = new QVBoxLayout(this);
  lbExportFile = new QLabel("No export is running", this);
  lbExportFile->setObjectName("lbExportFile");
  pbExport = new QProgressBar(this);
  pbExport->setObjectName("pbExport");
  // Steps of a tenth of a percent; ShowStatus scales the fraction to match.
  pbExport->setRange(0, 1000);
  pbExport->setMinimumWidth(360);
  lbTimeLeft = new QLabel(this);
  lbTimeLeft->setObjectName("lbTimeLeft");
  lbLastExport = new QLabel(this);
  lbLastExport->setObjectName("lbLastExport");
  Button_CancelExport = new QPushButton("Cancel", this);
  Button_CancelExport->setObjectName("Button_CancelExport");
  Button_CancelExport->setEnabled(false);
  layout->addWidget(lbExportFile);
  layout->addWidget(pbExport);
  layout->addWidget(lbTimeLeft);
  layout->addWidget(lbLastExport);
  layout->addWidget(Button_CancelExport, 0, Qt::AlignRight);
  connect(Button_CancelExport, &QPushButton::clicked, this,
          [this] { Guarded([this] { Button_CancelExportClick(); }); });

  // The queue calls back on its own thread; the window is changed on its own.
  FInbox = new TUiInbox(this);
  // Created after FInbox, which both callbacks use.
  FQueue = std::make_unique<TImageExportQueue>(
      [this](const TExportStatus& status) {
        // The status is captured by value, because the posted call may run after the queue's
        // reference has ended.
        FInbox->Post([this, status] { ShowStatus(status); });
      },
      [this](const std::string& fileName, TExportEnd end, const std::string& message) {
        const QString name = QFile::decodeName(fileName.c_str());
        const QString text = QString::fromStdString(message);
        FInbox->Post([this, name, end, text] { ShowEnd(name, end, text); });
      });
}

// FQueue goes first, as a member; the labels and the bar are deleted afterwards by the QWidget
// base, so they outlive the queue.
TfrmExports::~TfrmExports() = default;

// The job is queued before the inbox starts, so that the new export is already counted when the
// inbox asks whether any work is left.
void TfrmExports::Add(TExportJob job, QWidget* opener) {
  FQueue->Add(std::move(job));
  FInbox->Start([this] { return FQueue->Pending() == 0; });
  Button_CancelExport->setEnabled(true);
  show();
  raise();
  // A modal window blocks every other window unless it is the transient
  // parent.
  QWidget* openerWindow = opener != nullptr ? opener->window() : nullptr;
  // A native window handle exists only once the window has been created, which is why show() comes
  // earlier. Without a modal opener the transient parent is left as it was.
  if (openerWindow && openerWindow->isModal() && openerWindow->windowHandle() && windowHandle())
    windowHandle()->setTransientParent(openerWindow->windowHandle());
}

// Changes nothing in the window itself; the labels and the button follow when ShowEnd receives the
// result.
void TfrmExports::Button_CancelExportClick() {
  FQueue->CancelCurrent();
}

void TfrmExports::ShowStatus(const TExportStatus& status) {
  QString caption = "Exporting " + QFileInfo(QFile::decodeName(status.FileName.c_str())).fileName();
  if (status.Waiting > 0) caption += QString(" (%1 more waiting)").arg(status.Waiting);
  lbExportFile->setText(caption);
  // A fraction of 0.256 sets the bar to 256 of 1000.
  pbExport->setValue(static_cast<int>(std::lround(status.Fraction * 1000)));
  // A negative value means that there is no estimate yet.
  lbTimeLeft->setText(status.SecondsLeft < 0
                          ? QString("Estimating the time left …")
                          : QString("About %1 s left").arg(std::lround(status.SecondsLeft)));
  Button_CancelExport->setEnabled(true);
}

void TfrmExports::ShowEnd(const QString& fileName, TExportEnd end, const QString& message) {
  const QString shortName = QFileInfo(fileName).fileName();
  switch (end) {
    case TExportEnd::eeWritten:
      lbLastExport->setText("Written: " + shortName);
      break;
    case TExportEnd::eeCancelled:
      lbLastExport->setText("Cancelled: " + shortName + " (no file written)");
      break;
    case TExportEnd::eeFailed:
      lbLastExport->setText("Failed: " + shortName);
      ShowErrorMessage(message);
      break;
  }
  // Asks the queue now instead of relying on the posted result, so an export added in the meantime
  // keeps the window in its running state.
  if (FQueue->Pending() == 0) {
    lbExportFile->setText("No export is running");
    lbTimeLeft->clear();
    pbExport->setValue(0);
    Button_CancelExport->setEnabled(false);
  }
  // Emitted last, so listeners find the window already showing the result.
  emit ExportEnded(fileName, end, message);
}

// ---- The dialog ----

TfrmExportImage::TfrmExportImage(QWidget* parent, const TGenotype& genotype, const TNoise& noise,
                                 const TRenderOptions& options)
    : QDialog(parent),
      FGenotype(std::make_unique<TGenotype>(genotype.NEATPopulation)),
      FNoise(noise),
      FOptions(options),
      FPresets(ExportSizePresets()) {
  // The copy shields the dialog from later changes to the caller's genotype. The phenotype is
  // prepared after the copying, when the genes are in place.
  genotype.CopyTo(*FGenotype);
  FGenotype->PreparePhenotype();
  CreateControls();
}

TfrmExportImage::~TfrmExportImage() = default;

void TfrmExportImage::CreateControls() {
  setObjectName("frmExportImage");
  setWindowTitle("Export Image");
  auto* form = new QFormLayout();
  cbSize = new QComboBox(this);
  cbSize->setObjectName("cbSize");
  for (const TExportSizePreset& preset : FPresets) cbSize->addItem(preset.Caption);
  form->addRow("&Size:", cbSize);

  auto* custom = new QHBoxLayout();
  seWidth = new QSpinBox(this);
  seWidth->setObjectName("seWidth");
  seHeight = new QSpinBox(this);
  seHeight->setObjectName("seHeight");
  for (QSpinBox* box : {seWidth, seHeight}) {
    // The minimum of 1 keeps the zero size of the "Custom" preset from ever reaching Settings().
    box->setRange(1, MaxExportSide);
    box->setMinimumWidth(90);
  }
  custom->addWidget(seWidth);
  custom->addWidget(new QLabel("×", this));
  custom->addWidget(seHeight);
  custom->addWidget(new QLabel("pixels", this));
  custom->addStretch();
  // The field of this row is a layout, for which the form sets no buddy; without setBuddy the
  // label's shortcut would lead nowhere. The file name row needs the same.
  auto* sizeLabel = new QLabel("&Width × height:", this);
  sizeLabel->setBuddy(seWidth);
  form->addRow(sizeLabel, custom);

  cbSmoothing = new QComboBox(this);
  cbSmoothing->setObjectName("cbSmoothing");
  // The order matters: Settings() takes the index plus 1 as the factor, and the samples per pixel
  // are its square.
  cbSmoothing->addItems(
      {"1× (none)", "2× (4 samples a pixel)", "3× (9 samples a pixel)", "4× (16 samples a pixel)"});
  form->addRow("S&moothing:", cbSmoothing);

  cbFormat = new QComboBox(this);
  cbFormat->setObjectName("cbFormat");
  for (TImageFileFormat format : Formats) cbFormat->addItem(FormatCaption(format));
  form->addRow("&Format:", cbFormat);

  seQuality = new QSpinBox(this);
  seQuality->setObjectName("seQuality");
  seQuality->setRange(1, 100);
  seQuality->setValue(DefaultJpegQuality);
  form->addRow("JPEG &quality:", seQuality);

  auto* file = new QHBoxLayout();
  edFileName = new QLineEdit(this);
  edFileName->setObjectName("edFileName");
  edFileName->setMinimumWidth(280);
  Button_Browse = new QPushButton("&Browse…", this);
  Button_Browse->setObjectName("Button_Browse");
  file->addWidget(edFileName);
  file->addWidget(Button_Browse);
  auto* fileLabel = new QLabel("File &name:", this);
  fileLabel->setBuddy(edFileName);
  form->addRow(fileLabel, file);

  lbAspect = new QLabel(
      "The picture keeps its proportions: y runs from -1 to 1 and x as far as the width "
      "allows, so a wide picture shows more of the pattern instead of stretching it.",
      this);
  lbAspect->setObjectName("lbAspect");
  lbAspect->setWordWrap(true);

  auto* buttons = new QHBoxLayout();
  Button_Export = new QPushButton("&Export", this);
  Button_Export->setObjectName("Button_Export");
  Button_Export->setDefault(true);
  Button_Cancel = new QPushButton("Cancel", this);
  Button_Cancel->setObjectName("Button_Cancel");
  buttons->addStretch();
  buttons->addWidget(Button_Export);
  buttons->addWidget(Button_Cancel);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(lbAspect);
  layout->addLayout(buttons);

  // Connected only now, because adding the first item to an empty combo box changes its index and
  // would run a handler before the controls it uses exist.
  connect(cbSize, &QComboBox::currentIndexChanged, this,
          [this] { Guarded([this] { cbSizeChange(); }); });
  connect(cbFormat, &QComboBox::currentIndexChanged, this,
          [this] { Guarded([this] { cbFormatChange(); }); });
  connect(Button_Browse, &QPushButton::clicked, this,
          [this] { Guarded([this] { Button_BrowseClick(); }); });
  connect(Button_Export, &QPushButton::clicked, this,
          [this] { Guarded([this] { Button_ExportClick(); }); });
  connect(Button_Cancel, &QPushButton::clicked, this, &QDialog::reject);
  // The boxes were filled unconnected, so both handlers run once by hand to match the fields to
  // the first size and format.
  cbSizeChange();
  cbFormatChange();
}

void TfrmExportImage::cbSizeChange() {
  const TExportSizePreset& preset = FPresets.at(static_cast<std::size_t>(cbSize->currentIndex()));
  const bool custom = preset.Width == 0;
  seWidth->setEnabled(custom);
  seHeight->setEnabled(custom);
  // "Custom" leaves the numbers alone, so the user starts from the previous preset: after 4K the
  // fields hold 3840 and 2160.
  if (!custom) {
    seWidth->setValue(preset.Width);
    seHeight->setValue(preset.Height);
  }
}

void TfrmExportImage::cbFormatChange() {
  const TImageFileFormat format = Formats[cbFormat->currentIndex()];
  seQuality->setEnabled(format == TImageFileFormat::ifJPEG);
  // A name with another format's extension follows the format.
  const QString name = edFileName->text();
  const QFileInfo info(name);
  // A name without an extension stays as typed.
  if (!info.suffix().isEmpty()) {
    const std::string local = LocalName(name);
    // An empty problem means that the name already suits the format.
    if (ExportNameProblem(local, format).empty()) return;
    // Cuts the last suffix and its dot: "cat.v2.png" has 10 characters, 10 - 3 - 1 leaves
    // "cat.v2", and the new extension follows.
    edFileName->setText(name.left(name.size() - info.suffix().size() - 1) +
                        QString::fromStdString(ExportExtensionOf(format)));
  }
}

// Reads the controls unchecked; Button_ExportClick does the validation. The size comes from the
// spin boxes for presets too, since cbSizeChange copies it there.
TImageExportSettings TfrmExportImage::Settings() const {
  TImageExportSettings settings;
  settings.Width = seWidth->value();
  settings.Height = seHeight->value();
  settings.Supersample = cbSmoothing->currentIndex() + 1;
  settings.Format = Formats[cbFormat->currentIndex()];
  settings.JpegQuality = seQuality->value();
  return settings;
}

void TfrmExportImage::Button_BrowseClick() {
  const TImageFileFormat format = Settings().Format;
  QFileDialog dialog(this);
  dialog.setObjectName("SaveDialog_ExportImage");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  const QString extension = QString::fromStdString(ExportExtensionOf(format));
  dialog.setNameFilters({FormatCaption(format) + " Files (*" + extension + ")"});
  // The extension carries its dot, which mid(1) drops; the dialog appends the suffix to a name
  // typed without one.
  dialog.setDefaultSuffix(extension.mid(1));
  if (!edFileName->text().isEmpty()) dialog.selectFile(edFileName->text());
  // Cancelling keeps the name entered before.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  edFileName->setText(dialog.selectedFiles().first());
}

void TfrmExportImage::Button_ExportClick() {
  const TImageExportSettings settings = Settings();
  const QString name = edFileName->text().trimmed();
  // Each check runs only when the earlier ones found nothing, so the user sees one message, about
  // the first problem.
  std::string problem = ExportSettingsProblem(settings);
  if (problem.empty() && name.isEmpty()) problem = "Choose a file name for the picture";
  if (problem.empty()) problem = ExportNameProblem(LocalName(name), settings.Format);
  if (!problem.empty()) {
    ShowErrorMessage(QString::fromStdString(problem));
    return;
  }
  TExportJob job;
  // The job owns a separate copy, because the dialog and its FGenotype are gone while the export
  // is still waiting or running.
  job.Genotype = std::make_unique<TGenotype>(FGenotype->NEATPopulation);
  FGenotype->CopyTo(*job.Genotype);
  job.Genotype->PreparePhenotype();
  // Only the address is passed on, so the noise must exist until the export has ended.
  job.Noise = &FNoise;
  job.Options = FOptions;
  job.Settings = settings;
  job.FileName = LocalName(name);
  // The opener is the dialog's parent, as the dialog itself is about to close. Since accept()
  // comes last, an exception while queueing leaves the dialog open with its input.
  TfrmExports::Instance().Add(std::move(job), parentWidget());
  accept();
}

void ExecuteExportImageDialog(QWidget* parent, const TGenotype& genotype, const TNoise& noise,
                              const TRenderOptions& options) {
  // The dialog lives only for this call; a queued job doesn't refer back to it.
  TfrmExportImage dialog(parent, genotype, noise, options);
  dialog.exec();
}
