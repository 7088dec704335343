// The Exports window: the one window that runs the program's image exports.
// It shows the running export's progress and time left, lists the exports
// waiting their turn (each with its own Cancel), tells how the last one
// ended and opens the folder of the last file written. When the program is
// to quit while exports run, it asks whether to wait for them, and waits.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "uImageExportQueue.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class TUiInbox;

// "PNG", "JPEG" or "BMP".
QString ImageFormatCaption(TImageFileFormat format);

// What the user chose when asked to quit (or close a window) while exports
// run.
enum class TQuitChoice { qcWait, qcCancelExports, qcStay };

// The question a window asks before it goes while its exports run: its
// texts and the captions of the three answers (Wait is the default, Stay
// the one Escape gives).
struct TWhileExportingQuestion {
  const char* ObjectName;
  QString Title;
  QString Text;
  QString Details;
  QString Wait;
  QString Cancel;
  QString Stay;
};
TQuitChoice AskWhileExporting(QWidget* parent, const TWhileExportingQuestion& question);

class TfrmExports : public QWidget {
  Q_OBJECT

 public:
  // Made on first use.
  static TfrmExports& Instance();
  // Exports added and not yet ended; 0 when the window was never made.
  static int Running();
  // How "Show in folder" opens a folder; QDesktopServices unless replaced.
  // Returns whether the folder opened.
  using TFolderOpener = std::function<bool(const QString& folder)>;
  static void SetFolderOpener(TFolderOpener opener);

  ~TfrmExports() override;

  // Opener is the window the export came from: while a modal one (God Mode,
  // the favourites browser) is open, this window stays usable above it.
  void Add(TExportJob job, QWidget* opener = nullptr);
  // Exports added and not yet ended, as this window has been told.
  int Pending() const { return FPending; }
  // Shows, raises and activates the window, running or not.
  void ShowWindow();

  // Asks the user, over Parent, whether to wait for the exports, cancel
  // them, or not quit.
  TQuitChoice AskToQuit(QWidget* parent);
  // Stops the running export and drops the waiting ones; no file is left.
  void CancelAll();
  // Hides every other window, shows this one with the exports' progress,
  // and calls Quit once the last export has ended (a failure is shown
  // first). "Don't Quit" brings the windows back instead.
  void QuitWhenDone(std::function<void()> quit);

  QLabel* lbExportFile;
  QProgressBar* pbExport;
  QLabel* lbTimeLeft;
  QLabel* lbLastExport;
  QPushButton* Button_CancelExport;

  void Button_CancelExportClick();
  void Button_ShowInFolderClick();
  void Button_DontQuitClick();

 signals:
  // After every export, however it ended; Message is empty when written.
  void ExportEnded(const QString& fileName, TExportEnd end, const QString& message);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  TfrmExports();
  TUiInbox* FInbox;
  std::unique_ptr<TImageExportQueue> FQueue;
  int FPending = 0;
  int FRunningId = 0;
  QString FLastWritten;
  std::vector<int> FWaitingShown;
  std::function<void()> FQuitWhenDone;
  std::vector<QPointer<QWidget>> FHiddenForQuit;

  QLabel* lbWaiting;
  QWidget* FWaitingList;
  QVBoxLayout* FWaitingRows;
  QLabel* lbLastWritten;
  QPushButton* Button_ShowInFolder;
  QLabel* lbQuitWhenDone;
  QPushButton* Button_DontQuit;

  void CreateControls();
  void ShowStatus(const TExportStatus& status);
  void ShowEnd(const QString& fileName, TExportEnd end, const QString& message);
  void ShowIdle();
  // The rows of the waiting exports, as the queue holds them now.
  void ShowWaiting();
  void ShowQuitWhenDone(bool waiting);
};
