// Export Image: a genotype's picture at any size, written in the
// background. The dialog takes the size, smoothing, format and file name,
// and remembers them for the next time; the exports window (fExports.h)
// runs the exports.
#pragma once

#include <QDialog>
#include <QWidget>
#include <memory>
#include <string>

#include "Noise.h"
#include "fExports.h"
#include "uImageExport.h"
#include "uImageExportQueue.h"
#include "uNeatClasses.h"
#include "uPatternRenderer.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

struct TExportSizePreset {
  QString Caption;
  int Width = 0;
  int Height = 0;
};

// The screen's own resolution first, the video and print sizes after it;
// the last item, "Custom", has no size.
std::vector<TExportSizePreset> ExportSizePresets();

class TfrmExportImage : public QDialog {
  Q_OBJECT

 public:
  // The picture of a copy of Genotype with these options and noise, which
  // must outlive every export (the main window's noise does).
  TfrmExportImage(QWidget* parent, const TGenotype& genotype, const TNoise& noise,
                  const TRenderOptions& options);
  ~TfrmExportImage() override;

  QComboBox* cbSize;
  QSpinBox* seWidth;
  QSpinBox* seHeight;
  QComboBox* cbSmoothing;
  QComboBox* cbFormat;
  QSpinBox* seQuality;
  QLineEdit* edFileName;
  QPushButton* Button_Browse;
  QLabel* lbAspect;
  QPushButton* Button_Export;
  QPushButton* Button_Cancel;

  TImageExportSettings Settings() const;
  // The name the picture is written under: the field's, with "~" for the
  // home folder and the format's extension added to a name without one.
  QString FileName() const;

  void cbSizeChange();
  void cbFormatChange();
  void Button_BrowseClick();
  // Queues the export and closes; bad settings, a bad name or a folder that
  // does not exist are shown and keep the dialog open.
  void Button_ExportClick();

 private:
  std::unique_ptr<TGenotype> FGenotype;
  const TNoise& FNoise;
  TRenderOptions FOptions;
  std::vector<TExportSizePreset> FPresets;
  // Unchecked, the file is the plain picture, without the network.
  QCheckBox* cbIncludeGenes = nullptr;

  void CreateControls();
  void RestoreSettings();
  void SaveSettings(const QString& fileName);
  // What is wrong with the folder of the file; empty when nothing is.
  static QString FolderProblem(const QString& fileName);
};

// Name with the format's extension when it has none of an image file
// (".png", ".jpg", ".jpeg", ".bmp", any case), and "~" for the home folder.
QString CompletedExportName(const QString& name, TImageFileFormat format);

// Opens the dialog modally for Genotype; an export it queues runs on.
void ExecuteExportImageDialog(QWidget* parent, const TGenotype& genotype, const TNoise& noise,
                              const TRenderOptions& options);
