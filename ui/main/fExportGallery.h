// File › Export Gallery…: writes a gallery of the favourites (every
// collection, or one), or of the branch of the history that leads to the grid
// shown, into a folder the user chooses, on a worker thread, with its
// progress and a Cancel, and offers to open it in the browser.
#pragma once

#include <QDialog>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "uGallery.h"
#include "uUiInbox.h"

class QComboBox;
class QLineEdit;
class QLabel;
class QProgressBar;
class QPushButton;
class THistoryDatabase;

// Where the branch the dialog offers is recorded: its database, and the id
// of the grid it leads to. No database, or 0, offers none.
struct TGalleryBranch {
  const THistoryDatabase* Database = nullptr;
  std::int64_t Node = 0;
  // "Generation 12", as the window shows the grid.
  QString Caption;
};

class TfrmExportGallery : public QDialog {
  Q_OBJECT
 public:
  TfrmExportGallery(QWidget* parent, TGalleryBranch branch);
  ~TfrmExportGallery() override;

  bool Writing() const { return FWriter.joinable(); }

 protected:
  void reject() override;

 private:
  QComboBox* cbSource;
  QLineEdit* editFolder;
  QPushButton* Button_ChooseFolder;
  QPushButton* Button_Export;
  QPushButton* Button_Cancel;
  QProgressBar* ProgressBar_Gallery;
  QLabel* Label_GalleryStatus;

  TGalleryBranch FBranch;
  TUiInbox FInbox;
  std::unique_ptr<TGallery> FGallery;
  std::thread FWriter;
  std::atomic<bool> FCancel = false;
  std::atomic<bool> FDone = false;

  void FillSources();
  TGallery GatherGallery() const;
  void ChooseFolder();
  void Export();
  bool FolderMayTake(const TGalleryFolderCheck& check);
  void StartWriting(const std::string& folder, bool overwrite);
  void Finished(const std::string& folder, const TGalleryWritten& written);
  void Failed(const QString& message);
  void ShowWriting(bool writing);
  void StopWriting();
};

// Shows the dialog, modal, over Parent.
void ExecuteExportGalleryDialog(QWidget* parent, const TGalleryBranch& branch);

// The next Choose… picks Folder without showing its dialog: for the tests.
void SetNextGalleryFolder(const QString& folder);
