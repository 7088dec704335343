// Sharing images: File › Open, Edit › Copy and Paste, and drops onto the
// window. A network opened, pasted or dropped goes into the first image of
// the grid, as the favourites browser's Evolve Image puts it there.
#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QUrl>
#include <optional>

#include "fFavorites.h"
#include "fVisaro.h"
#include "uGuard.h"
#include "uImageFiles.h"
#include "uPictureGenes.h"

namespace {
// The clipboard format of a picture with its genes.
constexpr const char* PngMimeType = "image/png";

// A request the user can put right, shown as information.
[[noreturn]] void Slip(const QString& message) {
  throw EUserSlip(message.toStdString(), "fVisaroShare");
}

// The file the next Open dialog chooses without showing, for the tests.
std::optional<QString> NextOpenFileName;

QString OpenFileName(QWidget* parent) {
  if (NextOpenFileName) {
    const QString name = *NextOpenFileName;
    NextOpenFileName.reset();
    return name;
  }
  return QFileDialog::getOpenFileName(
      parent, "Open", {},
      "Visaro pictures and networks (*.png *.jpg *.jpeg *.webp *.xml);;All files (*)");
}

// Where the genes say the network came from, in words; empty when unknown.
QString LineageText(const TPictureLineage& lineage) {
  QStringList parts;
  if (const auto& history = lineage.History) {
    QString text = QString("session %1, generation %2").arg(history->Session).arg(history->Number);
    if (history->Image > 0) text += QString(", image %1").arg(history->Image);
    parts << text;
  }
  if (const auto& favorite = lineage.Favorite)
    parts << QString("favourite \"%1\" of %2")
                 .arg(QString::fromStdString(favorite->Name),
                      QString::fromStdString(favorite->Collection));
  return parts.join("; ");
}

bool SameInputs(const TRenderOptions& a, const TRenderOptions& b) {
  return a.UseColor == b.UseColor && a.Coords == b.Coords && a.PerlinNoise == b.PerlinNoise;
}

// A file a user dropped or pasted: a folder is refused by name.
QString DroppedFileName(const QUrl& url) {
  const QString name = url.toLocalFile();
  if (QFileInfo(name).isDir())
    Slip(QString("\"%1\" is a folder; drop a Visaro picture or a network XML file").arg(name));
  return name;
}

std::optional<QUrl> FirstLocalFile(const QMimeData& data) {
  for (const QUrl& url : data.urls())
    if (url.isLocalFile()) return url;
  return std::nullopt;
}
}  // namespace

void SetNextOpenFileName(const QString& fileName) {
  NextOpenFileName = fileName;
}

void TfrmVisaro::Action_OpenExecute() {
  if (RefuseWhileGenerationRuns()) return;
  const QString name = OpenFileName(this);
  if (name.isEmpty()) return;
  OpenFile(name);
}

void TfrmVisaro::OpenFile(const QString& name) {
  const std::string fileName = name.toStdString();
  OpenGenes(name,
            [fileName](TGenotype& genotype) { return ReadGenesFromFile(fileName, genotype); });
}

void TfrmVisaro::OpenGenes(const QString& sourceName, const TGenesReader& read) {
  // Read once aside: damaged genes, or genes without a network, change
  // nothing, and nobody is asked about the inputs of genes that cannot be read.
  TGenesInfo info;
  try {
    TGenotype trial(&Population());
    info = read(trial);
  } catch (const ENoPictureGenes& none) {
    // A picture like any other: no fault of the program or of the file.
    Slip(none.what());
  }
  const TRenderOptions& inUse = RenderOptions();
  if (!SameInputs(info.Options.Render, inUse)) {
    if (!AgreeToSwitchInputs(this)) return;
    TRenderOptions wanted = inUse;
    wanted.UseColor = info.Options.Render.UseColor;
    wanted.Coords = info.Options.Render.Coords;
    wanted.PerlinNoise = info.Options.Render.PerlinNoise;
    // Back goes to the grid shown before the open, whichever boxes changed.
    const TImageEvolutionModel::TRestartsAsOne undoable(*FModel);
    SwitchInputs(wanted);
  }
  read(*(*Population().Genotypes)[0]);
  FModel->GenotypesEdited();
  RedrawAllImages();
  FOpenedNode = FModel->CurrentNode();
  const QString lineage = LineageText(info.Lineage);
  Label_GenerationNumber->setToolTip(
      QString("Image 1 is from %1%2")
          .arg(sourceName, lineage.isEmpty() ? QString() : QString(" (%1)").arg(lineage)));
}

void TfrmVisaro::Action_PasteExecute() {
  if (RefuseWhileGenerationRuns()) return;
  const QMimeData* data = QApplication::clipboard()->mimeData();
  if (!data) Slip("The clipboard is empty");
  OpenMimeData(*data, "the clipboard");
}

void TfrmVisaro::OpenMimeData(const QMimeData& data, const QString& sourceName) {
  if (data.hasFormat(PngMimeType)) {
    const std::string bytes = data.data(PngMimeType).toStdString();
    OpenGenes(sourceName, [bytes, sourceName](TGenotype& genotype) {
      return ReadGenesFromBytes(bytes, sourceName.toStdString(), genotype);
    });
  } else if (const std::optional<QUrl> url = FirstLocalFile(data)) {
    OpenFile(DroppedFileName(*url));
  } else if (data.hasText()) {
    const std::string text = data.text().toStdString();
    OpenGenes(sourceName, [text, sourceName](TGenotype& genotype) {
      return ReadNetworkXml(text, sourceName.toStdString(), genotype);
    });
  } else if (data.hasImage()) {
    Slip(ENoPictureGenes(TPictureFormat::pfUnknown).what());
  } else {
    Slip("There is no picture, file or network XML to open");
  }
}

void TfrmVisaro::Action_CopyExecute() {
  TImageView* view = ChosenImage();
  if (!view) return;
  const TGenotype& genotype = GenotypeOfView(*view);
  const std::string genes = NetworkXml(genotype, PictureOptionsOf(genotype, RenderOptions()));
  const TPixelBuffer& bitmap = view->Bitmap();
  const std::string png = EncodeImage(bitmap, TImageFileFormat::ifPNG, genes);
  QImage image;
  image.loadFromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()),
                     "PNG");
  auto* data = new QMimeData;
  data->setImageData(image);
  // Set after the image: these bytes, with the genes, are what "image/png" gives.
  data->setData(PngMimeType, QByteArray(png.data(), static_cast<qsizetype>(png.size())));
  data->setText(QString::fromStdString(genes));
  QApplication::clipboard()->setMimeData(data);
}

void TfrmVisaro::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TfrmVisaro::dropEvent(QDropEvent* event) {
  event->acceptProposedAction();
  Guarded([this, event] {
    if (RefuseWhileGenerationRuns()) return;
    const std::optional<QUrl> url = FirstLocalFile(*event->mimeData());
    if (!url) Slip("Drop a Visaro picture or a network XML file");
    OpenFile(DroppedFileName(*url));
  });
}
