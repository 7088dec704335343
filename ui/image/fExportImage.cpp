/*
 * Asks for the size, smoothing, format and file name of a picture and turns the answers into an
 * export job. The controls hold the state: picking a size fills the width and height boxes,
 * picking a format adjusts the quality box and the name's extension, and Settings and FileName
 * read the result back. The Export button checks that result, remembers it, and hands the exports
 * window a job with its own copy of the genotype, so the dialog can close while the job is still
 * waiting. Remembered settings are restored last during construction, once the handlers they
 * trigger are connected.
 */
#include "fExportImage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>

#include "uGuard.h"
#include "uPictureGenes.h"
#include "uSaveFileDialog.h"
#include "uSettings.h"

namespace {

// A4, A3 and A2 at 300 dots per inch: 210 x 297 mm and so on.
constexpr struct {
  // Pixels are millimetres / 25.4 × 300, rounded: 210 mm gives 2480 and 297 mm gives 3508. The
  // long side of one size is the short side of the next.
  const char* Name;
  int ShortSide;
  int LongSide;
} PaperSizes[] = {{"A4", 2480, 3508}, {"A3", 3508, 4961}, {"A2", 4961, 7016}};

// The caption is also what RestoreSettings searches for, so changing its wording makes a
// remembered preset come back as Custom.
QString SizeCaption(const char* name, int width, int height) {
  return QString("%1 (%2 × %3)").arg(name).arg(width).arg(height);
}

// The format box is filled in this order and its row number indexes this array, so both must keep
// the same order.
constexpr TImageFileFormat Formats[] = {TImageFileFormat::ifPNG, TImageFileFormat::ifJPEG,
                                        TImageFileFormat::ifBMP};

// Encodes the name as the file system's bytes, the form that the job and the name check take.
// ShortName in the exports window decodes it again.
std::string LocalName(const QString& name) {
  return QFile::encodeName(name).toStdString();
}

bool HasImageExtension(const QString& name) {
  // The suffix is what follows the last dot, so "cat.v2.PNG" gives "png" and counts, while
  // "cat.v2" gives "v2" and does not.
  const QString suffix = QFileInfo(name).suffix().toLower();
  return suffix == "png" || suffix == "jpg" || suffix == "jpeg" || suffix == "bmp";
}

// Where the last export went, and the name field's start: the folder with a
// separator after it, so that the user types only the name.
constexpr const char* FolderName = "Folder";

}  // namespace

std::vector<TExportSizePreset> ExportSizePresets() {
  std::vector<TExportSizePreset> presets;
  // Without a primary screen the list simply starts at Full HD, so callers cannot rely on the
  // first entry being the screen's.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    // Qt gives the size in device-independent pixels; the ratio turns it into real ones. A 1440 ×
    // 900 screen with a ratio of 2 becomes 2880 × 1800.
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
  // Two rules hang on this entry: cbSizeChange knows it by its zero width, and RestoreSettings
  // expects it to be the last one.
  presets.push_back({"Custom", 0, 0});
  return presets;
}

TfrmExportImage::TfrmExportImage(QWidget* parent, const TGenotype& genotype, const TNoise& noise,
                                 const TRenderOptions& options)
    : QDialog(parent),
      FGenotype(std::make_unique<TGenotype>(genotype.NEATPopulation)),
      FNoise(noise),
      FOptions(options),
      FPresets(ExportSizePresets()) {
  // The dialog keeps its own copy, made for the same population, so it does not depend on the
  // caller's genotype once the constructor is done.
  genotype.CopyTo(*FGenotype);
  FGenotype->PreparePhenotype();
  CreateControls();
}

TfrmExportImage::~TfrmExportImage() = default;

// Builds the controls first, then connects the handlers, then runs them by hand. Qt already
// reports an index change when the first item goes into an empty box; with the handlers connected
// earlier, cbSizeChange and cbFormatChange would touch controls that do not exist yet.
void TfrmExportImage::CreateControls() {
  setObjectName("frmExportImage");
  setWindowTitle("Export Image");
  auto* form = new QFormLayout();
  cbSize = new QComboBox(this);
  cbSize->setObjectName("cbSize");
  // Row numbers match the indexes in FPresets, which cbSizeChange relies on.
  for (const TExportSizePreset& preset : FPresets) cbSize->addItem(preset.Caption);
  form->addRow("&Size:", cbSize);

  auto* custom = new QHBoxLayout();
  seWidth = new QSpinBox(this);
  seWidth->setObjectName("seWidth");
  seHeight = new QSpinBox(this);
  seHeight->setObjectName("seHeight");
  for (QSpinBox* box : {seWidth, seHeight}) {
    // A new spin box stops at 99 and clamps what it is given, so the range has to be there before
    // cbSizeChange sets a width such as 1920.
    box->setRange(1, MaxExportSide);
    box->setMinimumWidth(90);
  }
  custom->addWidget(seWidth);
  custom->addWidget(new QLabel("×", this));
  custom->addWidget(seHeight);
  custom->addWidget(new QLabel("pixels", this));
  custom->addStretch();
  auto* sizeLabel = new QLabel("&Width × height:", this);
  sizeLabel->setBuddy(seWidth);
  form->addRow(sizeLabel, custom);

  cbSmoothing = new QComboBox(this);
  cbSmoothing->setObjectName("cbSmoothing");
  // The order matters: Settings takes the row number plus one as the samples along each side, so
  // row 2 means 3, or 3 × 3 = 9 samples a pixel.
  cbSmoothing->addItems(
      {"1× (none)", "2× (4 samples a pixel)", "3× (9 samples a pixel)", "4× (16 samples a pixel)"});
  form->addRow("S&moothing:", cbSmoothing);

  cbFormat = new QComboBox(this);
  cbFormat->setObjectName("cbFormat");
  for (TImageFileFormat format : Formats) cbFormat->addItem(ImageFormatCaption(format));
  form->addRow("&Format:", cbFormat);

  seQuality = new QSpinBox(this);
  seQuality->setObjectName("seQuality");
  seQuality->setRange(1, 100);
  seQuality->setValue(DefaultJpegQuality);
  form->addRow("JPEG &quality:", seQuality);

  cbIncludeGenes = new QCheckBox("Include &genes", this);
  cbIncludeGenes->setObjectName("cbIncludeGenes");
  cbIncludeGenes->setChecked(true);
  cbIncludeGenes->setToolTip(
      "Writes the network into the picture, so that Visaro can open it again");
  form->addRow(QString(), cbIncludeGenes);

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
  // Return in the name field presses this button.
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

  connect(cbSize, &QComboBox::currentIndexChanged, this,
          [this] { Guarded([this] { cbSizeChange(); }); });
  connect(cbFormat, &QComboBox::currentIndexChanged, this,
          [this] { Guarded([this] { cbFormatChange(); }); });
  connect(Button_Browse, &QPushButton::clicked, this,
          [this] { Guarded([this] { Button_BrowseClick(); }); });
  connect(Button_Export, &QPushButton::clicked, this,
          [this] { Guarded([this] { Button_ExportClick(); }); });
  // Leaving this way skips SaveSettings, so changes made before a Cancel are not remembered.
  connect(Button_Cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Puts the controls in step with the first rows, for which no handler ran. RestoreSettings comes
  // after it, and the rows it changes run the handlers through their signals.
  cbSizeChange();
  cbFormatChange();
  RestoreSettings();
  KeepWindowPlace(*this);
}

void TfrmExportImage::RestoreSettings() {
  // The size first: a preset sets the width and height, Custom takes the
  // remembered ones. A preset that is gone (the screen's, on another
  // screen) leaves its size as a custom one.
  const QString size = ReadSetting(*this, cbSize->objectName()).toString();
  if (!size.isEmpty()) {
    // The search is by the whole caption, pixels included: "Screen (1920 × 1080)" is not found on
    // a 2560 × 1440 screen, findText gives -1, and the last row, Custom, is chosen.
    const int preset = cbSize->findText(size);
    cbSize->setCurrentIndex(preset >= 0 ? preset : cbSize->count() - 1);
  }
  // The boxes are enabled under Custom alone. Restoring them under a preset would put a size in
  // them that contradicts the caption.
  if (seWidth->isEnabled()) RestoreControls(*this, {seWidth, seHeight});
  // Restoring the format can run cbFormatChange; the name field is still empty then, so no
  // extension is rewritten.
  RestoreControls(*this, {cbSmoothing, cbFormat, seQuality, cbIncludeGenes});
  const QString folder = ReadSetting(*this, FolderName).toString();
  // A remembered folder that has been removed since leaves the field empty rather than offering a
  // place that cannot be written to.
  if (!folder.isEmpty() && QFileInfo(folder).isDir())
    edFileName->setText(AbbreviateHome(QDir(folder).absolutePath()) + QLatin1Char('/'));
}

void TfrmExportImage::SaveSettings(const QString& fileName) {
  // The width and height are saved under a preset too, so that the size survives if the preset is
  // missing next time.
  SaveControls(*this,
               {cbSize, seWidth, seHeight, cbSmoothing, cbFormat, seQuality, cbIncludeGenes});
  // The absolute folder is kept, so a relative name still leads to the same place when the program
  // later starts in another directory. The file's own name is not remembered.
  WriteSetting(*this, FolderName, QFileInfo(fileName).absolutePath());
}

void TfrmExportImage::cbSizeChange() {
  // With no row selected the index is -1, which the cast turns into a huge number, and at() throws
  // instead of reading outside the list.
  const TExportSizePreset& preset = FPresets.at(static_cast<std::size_t>(cbSize->currentIndex()));
  const bool custom = preset.Width == 0;
  seWidth->setEnabled(custom);
  seHeight->setEnabled(custom);
  // Going to Custom leaves the boxes as they were, so the last preset is the starting point: 4K
  // followed by Custom starts at 3840 × 2160.
  if (!custom) {
    seWidth->setValue(preset.Width);
    seHeight->setValue(preset.Height);
  }
}

// Runs when the format changes, and once from CreateControls. It can rewrite the typed name, but a
// name without a suffix is left alone, because FileName adds the extension later.
void TfrmExportImage::cbFormatChange() {
  const TImageFileFormat format = Formats[cbFormat->currentIndex()];
  seQuality->setEnabled(format == TImageFileFormat::ifJPEG);
  // A BMP file has no place for the genes.
  cbIncludeGenes->setEnabled(format != TImageFileFormat::ifBMP);
  // A name with another format's extension follows the format.
  const QString name = edFileName->text();
  const QFileInfo info(name);
  if (!info.suffix().isEmpty()) {
    const std::string local = LocalName(name);
    // An empty answer means that the name already suits the format, so the user's spelling of it
    // stays.
    if (ExportNameProblem(local, format).empty()) return;
    // Cuts the suffix and its dot, then adds the new extension with its own dot: "cat.jpg" has 7
    // characters, 7 - 3 - 1 leaves "cat", and PNG makes it "cat.png".
    edFileName->setText(name.left(name.size() - info.suffix().size() - 1) +
                        QString::fromStdString(ExportExtensionOf(format)));
  }
}

// Reads the controls afresh at each call. Disabled boxes still hold their values, so a preset's
// size arrives through the same two boxes as a custom one. The genes are not filled in here;
// Button_ExportClick adds them.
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
  const QString extension = QString::fromStdString(ExportExtensionOf(format));
  TSaveFileRequest request;
  request.ObjectName = "SaveDialog_ExportImage";
  request.NameFilters = {ImageFormatCaption(format) + " Files (*" + extension + ")"};
  // The suffix goes without its dot: ".png" becomes "png".
  request.DefaultSuffix = extension.mid(1);
  // A field that holds only a folder opens the dialog there.
  const QString typed = ExpandHome(edFileName->text().trimmed());
  request.InitialName = typed.endsWith(QLatin1Char('/')) && QFileInfo(typed).isDir()
                            ? typed + QLatin1Char('*') + extension
                            : typed;
  const QString chosen = ExecuteSaveFileDialog(this, request);
  // An empty answer means that nothing was chosen, and the typed name stays.
  if (!chosen.isEmpty()) edFileName->setText(chosen);
}

QString CompletedExportName(const QString& name, TImageFileFormat format) {
  QString completed = ExpandHome(name);
  // With PNG, "cat" becomes "cat.png" and "cat.v2" becomes "cat.v2.png". "cat.jpg" stays as it is,
  // since it already has an image extension. An empty name or one ending in a slash has no file
  // part to extend and is returned as it is, which Button_ExportClick then reports.
  if (!completed.isEmpty() && !completed.endsWith(QLatin1Char('/')) &&
      !HasImageExtension(completed))
    completed += QString::fromStdString(ExportExtensionOf(format));
  return completed;
}

QString TfrmExportImage::FileName() const {
  return CompletedExportName(edFileName->text().trimmed(), Settings().Format);
}

QString TfrmExportImage::FolderProblem(const QString& fileName) {
  // A relative name is resolved against the current directory, so the messages can name the full
  // folder. Existence is tested first, since the later answers mean nothing for a folder that is
  // not there.
  const QFileInfo folder(QFileInfo(fileName).absolutePath());
  if (!folder.exists())
    return QString("The folder %1 does not exist.").arg(AbbreviateHome(folder.absoluteFilePath()));
  if (!folder.isDir())
    return QString("%1 is not a folder.").arg(AbbreviateHome(folder.absoluteFilePath()));
  if (!folder.isWritable())
    return QString("The folder %1 cannot be written.")
        .arg(AbbreviateHome(folder.absoluteFilePath()));
  return {};
}

void TfrmExportImage::Button_ExportClick() {
  const TImageExportSettings settings = Settings();
  const QString name = FileName();
  // The checks run in order and each is skipped once a problem is found, so the user sees one
  // message, for the first thing to put right.
  QString problem = QString::fromStdString(ExportSettingsProblem(settings));
  // The second test catches a name that is just a folder: for "pictures/" the file name part is
  // empty.
  if (problem.isEmpty() && (name.isEmpty() || QFileInfo(name).fileName().isEmpty()))
    problem = "Choose a file name for the picture";
  if (problem.isEmpty())
    problem = QString::fromStdString(ExportNameProblem(LocalName(name), settings.Format));
  if (problem.isEmpty()) problem = FolderProblem(name);
  if (!problem.isEmpty()) {
    ShowErrorMessage(problem);
    return;
  }
  // Shows the completed name, with "~" expanded and the extension added. Nothing is changed or
  // saved before all checks have passed.
  edFileName->setText(name);
  SaveSettings(name);
  TExportJob job;
  // The job needs a copy of its own, because FGenotype goes when the dialog does, while the job
  // may still be waiting its turn.
  job.Genotype = std::make_unique<TGenotype>(FGenotype->NEATPopulation);
  FGenotype->CopyTo(*job.Genotype);
  job.Genotype->PreparePhenotype();
  // A pointer and not a copy: this is why the noise has to outlive the exports.
  job.Noise = &FNoise;
  job.Options = FOptions;
  job.Settings = settings;
  if (cbIncludeGenes->isChecked())
    job.Settings.Genes = NetworkXml(*FGenotype, PictureOptionsOf(*FGenotype, FOptions));
  job.FileName = LocalName(name);
  // The opener is the dialog's parent, not the dialog, which closes on the next line.
  TfrmExports::Instance().Add(std::move(job), parentWidget());
  accept();
}

void ExecuteExportImageDialog(QWidget* parent, const TGenotype& genotype, const TNoise& noise,
                              const TRenderOptions& options) {
  // The dialog lives on the stack and is gone when this returns; queued jobs hold no reference to
  // it.
  TfrmExportImage dialog(parent, genotype, noise, options);
  dialog.exec();
}
