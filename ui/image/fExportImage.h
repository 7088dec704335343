// Export Image: a genotype's picture at any size, written in the
// background. The dialog takes the size, smoothing, format and file name;
// the exports window shows the running export's progress and time left,
// queues the next ones and cancels.
#pragma once

#include <QDialog>
#include <QWidget>
#include <memory>
#include <string>

#include "Noise.h"
#include "uImageExport.h"
#include "uImageExportQueue.h"
#include "uNeatClasses.h"
#include "uPatternRenderer.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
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

// The one window that runs the program's exports, created on first use.
class TUiInbox;

class TfrmExports : public QWidget {
  Q_OBJECT

 public:
  static TfrmExports& Instance();
  ~TfrmExports() override;

  // Opener is the window the export came from: while a modal one (God Mode,
  // the favourites browser) is open, this window stays usable above it.
  void Add(TExportJob job, QWidget* opener = nullptr);
  int Pending() const { return FQueue->Pending(); }

  QLabel* lbExportFile;
  QProgressBar* pbExport;
  QLabel* lbTimeLeft;
  QLabel* lbLastExport;
  QPushButton* Button_CancelExport;

  void Button_CancelExportClick();

 signals:
  // After every export, however it ended; Message is empty when written.
  void ExportEnded(const QString& fileName, TExportEnd end, const QString& message);

 private:
  TfrmExports();
  TUiInbox* FInbox;
  std::unique_ptr<TImageExportQueue> FQueue;

  void ShowStatus(const TExportStatus& status);
  void ShowEnd(const QString& fileName, TExportEnd end, const QString& message);
};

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

  void cbSizeChange();
  void cbFormatChange();
  void Button_BrowseClick();
  // Queues the export and closes; bad settings or a bad name are shown and
  // keep the dialog open.
  void Button_ExportClick();

 private:
  std::unique_ptr<TGenotype> FGenotype;
  const TNoise& FNoise;
  TRenderOptions FOptions;
  std::vector<TExportSizePreset> FPresets;

  void CreateControls();
};

// Opens the dialog modally for Genotype; an export it queues runs on.
void ExecuteExportImageDialog(QWidget* parent, const TGenotype& genotype, const TNoise& noise,
                              const TRenderOptions& options);
