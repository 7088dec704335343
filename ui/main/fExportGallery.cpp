/*
 * Gathers the chosen images into a TGallery, checks the target folder, asks before using one that
 * is not empty, then has a worker thread write the pages. Only WriteGallery and its reporting run
 * on the worker, which touches no widget itself: it posts closures to FInbox, and the last one
 * ends the run through Finished or Failed, which join the thread. FGallery belongs to the dialog
 * but is in the worker's use between StartWriting and that join. A joinable FWriter is what marks
 * a run in progress.
 */
#include "fExportGallery.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "uFavoritesStore.h"
#include "uGuard.h"

namespace {
constexpr const char* Title = "Export Gallery";
// Good for one use: ChooseFolder takes it and clears it. Empty means that the folder dialog is
// shown.
QString NextGalleryFolder;

QString Plural(int count, const char* one, const char* many) {
  return QString("%1 %2").arg(count).arg(count == 1 ? one : many);
}
}  // namespace

void SetNextGalleryFolder(const QString& folder) {
  NextGalleryFolder = folder;
}

TfrmExportGallery::TfrmExportGallery(QWidget* parent, TGalleryBranch branch)
    : QDialog(parent), FBranch(std::move(branch)), FInbox(this) {
  setObjectName("TfrmExportGallery");
  setWindowTitle(Title);
  cbSource = new QComboBox(this);
  cbSource->setObjectName("cbSource");
  editFolder = new QLineEdit(this);
  editFolder->setObjectName("editFolder");
  editFolder->setMinimumWidth(320);
  Button_ChooseFolder = new QPushButton("C&hoose…", this);
  Button_ChooseFolder->setObjectName("Button_ChooseFolder");
  Button_Export = new QPushButton("&Export", this);
  Button_Export->setObjectName("Button_Export");
  Button_Export->setDefault(true);
  Button_Cancel = new QPushButton("Cancel", this);
  Button_Cancel->setObjectName("Button_Cancel");
  ProgressBar_Gallery = new QProgressBar(this);
  ProgressBar_Gallery->setObjectName("ProgressBar_Gallery");
  Label_GalleryStatus = new QLabel(this);
  Label_GalleryStatus->setObjectName("Label_GalleryStatus");
  Label_GalleryStatus->setWordWrap(true);

  auto* folderRow = new QHBoxLayout;
  folderRow->setObjectName("FolderRow");
  folderRow->addWidget(editFolder, 1);
  folderRow->addWidget(Button_ChooseFolder);
  auto* form = new QFormLayout;
  form->setObjectName("GalleryForm");
  auto* sourceLabel = new QLabel("&Images:", this);
  sourceLabel->setObjectName("Label_Source");
  sourceLabel->setBuddy(cbSource);
  form->addRow(sourceLabel, cbSource);
  // A row of a layout gets no buddy of its own: the label's key goes to the field.
  auto* folderLabel = new QLabel("F&older:", this);
  folderLabel->setObjectName("Label_Folder");
  folderLabel->setBuddy(editFolder);
  form->addRow(folderLabel, folderRow);
  auto* buttons = new QHBoxLayout;
  buttons->setObjectName("ButtonRow");
  buttons->addStretch(1);
  buttons->addWidget(Button_Export);
  buttons->addWidget(Button_Cancel);
  auto* layout = new QVBoxLayout(this);
  layout->setObjectName("GalleryLayout");
  layout->addLayout(form);
  layout->addWidget(ProgressBar_Gallery);
  layout->addWidget(Label_GalleryStatus);
  layout->addLayout(buttons);

  connect(Button_ChooseFolder, &QPushButton::clicked, this,
          [this] { Guarded([this] { ChooseFolder(); }); });
  connect(Button_Export, &QPushButton::clicked, this, [this] { Guarded([this] { Export(); }); });
  connect(Button_Cancel, &QPushButton::clicked, this, [this] { Guarded([this] { reject(); }); });
  ShowWriting(false);
  FillSources();
}

TfrmExportGallery::~TfrmExportGallery() {
  // Set before the join so that the wait is short. The join must come before the members are
  // destroyed: the writer uses FGallery, FInbox and the flags, and destroying a joinable
  // std::thread ends the program.
  FCancel = true;
  if (FWriter.joinable()) FWriter.join();
}

namespace {
// What an item of the source box stands for (its data); a collection's name
// is the data of the next role.
enum TGallerySource { gsAllCollections, gsCollection, gsBranch };
constexpr int CollectionRole = Qt::UserRole + 1;
}  // namespace

void TfrmExportGallery::FillSources() {
  // Added first, so it is the preselected item when there is a branch. GatherGallery dereferences
  // Database on the strength of this test.
  if (FBranch.Database && FBranch.Node != 0)
    cbSource->addItem("The history's branch to " + FBranch.Caption, gsBranch);
  cbSource->addItem("All favourites", gsAllCollections);
  try {
    TFavoritesStore store;
    store.Open();
    for (const TFavoriteCollection& collection : store.Collections()) {
      const QString name = QString::fromStdString(collection.Name);
      cbSource->addItem("Favourites: " + name, gsCollection);
      cbSource->setItemData(cbSource->count() - 1, name, CollectionRole);
    }
  } catch (const std::exception& error) {
    Label_GalleryStatus->setText(QString("The favourites do not read: %1").arg(error.what()));
  }
}

TGallery TfrmExportGallery::GatherGallery() const {
  const int source = cbSource->currentData().toInt();
  if (source == gsBranch) return GalleryOfBranch(*FBranch.Database, FBranch.Node);
  // Opened afresh, so the export takes the favourites as they are now, not as they were when the
  // box was filled.
  TFavoritesStore store;
  store.Open();
  // Left without a value for "All favourites", which stands for every collection.
  std::optional<std::string> collection;
  if (source == gsCollection)
    collection = cbSource->currentData(CollectionRole).toString().toStdString();
  return GalleryOfCollections(store, collection);
}

void TfrmExportGallery::ChooseFolder() {
  QString folder = NextGalleryFolder;
  NextGalleryFolder.clear();
  if (folder.isEmpty())
    folder = QFileDialog::getExistingDirectory(this, "Gallery Folder", editFolder->text());
  if (!folder.isEmpty()) editFolder->setText(QDir::toNativeSeparators(folder));
}

void TfrmExportGallery::Export() {
  const QString folderText = editFolder->text().trimmed();
  if (folderText.isEmpty()) {
    QMessageBox::warning(this, Title, "Choose the folder to write the gallery into.");
    return;
  }
  const std::string folder = QDir::fromNativeSeparators(folderText).toStdString();
  auto gallery = std::make_unique<TGallery>();
  try {
    *gallery = GatherGallery();
  } catch (const std::exception& error) {
    QMessageBox::warning(this, Title, QString::fromStdString(error.what()));
    return;
  }
  const TGalleryFolderCheck check = CheckGalleryFolder(folder, *gallery);
  if (!FolderMayTake(check)) return;
  FGallery = std::move(gallery);
  // Overwrite is true only for a folder that is not empty, and FolderMayTake lets such a folder
  // through only after a Yes.
  StartWriting(folder, !check.Empty);
}

// Refusals come before the question: a problem or a conflict ends the export with a warning, an
// empty folder passes without asking, and just the remaining case is put to the user.
bool TfrmExportGallery::FolderMayTake(const TGalleryFolderCheck& check) {
  if (!check.Problem.empty()) {
    QMessageBox::warning(this, Title, QString::fromStdString(check.Problem));
    return false;
  }
  if (!check.Conflicts.empty()) {
    // Names just the first conflict beside the count. Both strings go into one arg call, so a file
    // name that contains %1 or %2 is not substituted again.
    QMessageBox::warning(this, Title,
                         QString("The gallery cannot be written there: %1 it did not write "
                                 "is in the way (%2). Choose another folder.")
                             .arg(Plural(int(check.Conflicts.size()), "file", "files"),
                                  QString::fromStdString(check.Conflicts.front())));
    return false;
  }
  if (check.Empty) return true;
  // With 12 files of an earlier gallery and 3 others the question says 15 files, 12 of them to be
  // replaced.
  const int files = check.EarlierGalleryFiles + check.OtherFiles;
  QMessageBox question(
      QMessageBox::Question, Title,
      QString("The folder is not empty: it holds %1. Write the gallery into it?\n\n"
              "Only files an earlier gallery wrote there are replaced (%2 of them); "
              "nothing it did not write is changed or deleted.")
          .arg(Plural(files, "file", "files"))
          .arg(check.EarlierGalleryFiles),
      QMessageBox::Yes | QMessageBox::No, this);
  question.setObjectName("Question_FolderNotEmpty");
  question.setDefaultButton(QMessageBox::No);
  return question.exec() == QMessageBox::Yes;
}

// Must not be called while a writer runs: assigning to a joinable std::thread ends the program.
// The disabled Export button keeps that rule.
void TfrmExportGallery::StartWriting(const std::string& folder, bool overwrite) {
  // Both flags may still be true from an earlier run. FDone has to be false before FInbox.Start is
  // given a test that reads it.
  FCancel = false;
  FDone = false;
  // With no images the range is 0 to 0, which Qt shows as a busy bar.
  ProgressBar_Gallery->setRange(0, int(FGallery->Images.size()));
  ProgressBar_Gallery->setValue(0);
  Label_GalleryStatus->setText("Writing the gallery…");
  ShowWriting(true);
  FInbox.Start([this] { return FDone.load(); });
  TGallery* gallery = FGallery.get();
  // The folder and the overwrite flag are captured by value because the thread outlives this call.
  // The gallery is a bare pointer, so FGallery must not be replaced until the join.
  FWriter = std::thread([this, gallery, folder, overwrite] {
    try {
      const TGalleryWritten written = WriteGallery(
          *gallery, folder, TGallerySettings{}, overwrite,
          [this](int done, int total) {
            FInbox.Post([this, done, total] {
              ProgressBar_Gallery->setMaximum(total);
              ProgressBar_Gallery->setValue(done);
            });
          },
          &FCancel);
      FInbox.Post([this, folder, written] { Finished(folder, written); });
    } catch (const EGalleryCancelled&) {
      FInbox.Post([this] { Failed("The gallery was cancelled; the pages written so far stay."); });
    } catch (const std::exception& error) {
      // Copied out here because the exception may be gone when the closure runs.
      const QString message = QString::fromStdString(error.what());
      FInbox.Post([this, message] { Failed(message); });
    }
    // Set after the outcome is posted, so that the inbox is never told the writer is done while a
    // closure is still to come.
    FDone = true;
  });
}

void TfrmExportGallery::Finished(const std::string& folder, const TGalleryWritten& written) {
  // Joins before anything else: FGallery is free to read again, and Writing() is false while the
  // message box is open.
  StopWriting();
  const QString index = QDir(QString::fromStdString(folder)).filePath("index.html");
  Label_GalleryStatus->setText("Written: " + QDir::toNativeSeparators(index));
  QMessageBox done(
      QMessageBox::Information, Title,
      QString("The gallery of %1 is written: %2")
          .arg(Plural(written.Images, "image", "images"), QDir::toNativeSeparators(index)),
      QMessageBox::Close, this);
  done.setObjectName("Message_GalleryWritten");
  if (!FGallery->Skipped.empty()) {
    done.setInformativeText(
        QString("%1 left out.")
            .arg(Plural(int(FGallery->Skipped.size()), "favourite was", "favourites were")));
    QStringList skipped;
    for (const std::string& reason : FGallery->Skipped) skipped << QString::fromStdString(reason);
    done.setDetailedText(skipped.join('\n'));
  }
  QPushButton* open = done.addButton("Open in &Browser", QMessageBox::AcceptRole);
  open->setObjectName("Button_OpenInBrowser");
  done.exec();
  if (done.clickedButton() == open) QDesktopServices::openUrl(QUrl::fromLocalFile(index));
}

void TfrmExportGallery::Failed(const QString& message) {
  // Reached for a cancelled run as well as for an error; either way the controls come back before
  // the warning is shown.
  StopWriting();
  Label_GalleryStatus->setText(message);
  QMessageBox::warning(this, Title, message);
}

void TfrmExportGallery::ShowWriting(bool writing) {
  cbSource->setEnabled(!writing);
  editFolder->setEnabled(!writing);
  Button_ChooseFolder->setEnabled(!writing);
  Button_Export->setEnabled(!writing);
  ProgressBar_Gallery->setVisible(writing);
  Button_Cancel->setText(writing ? "Cancel" : "Close");
}

void TfrmExportGallery::StopWriting() {
  // The writer posts its outcome last, so it is about to end.
  if (FWriter.joinable()) FWriter.join();
  ShowWriting(false);
}

void TfrmExportGallery::reject() {
  // While writing, Cancel stops after the image being written; the window
  // closes once the writer is done.
  if (Writing()) {
    // The writer sees this through the pointer given to WriteGallery. The window stays open, and
    // the outcome still arrives through Finished or Failed.
    FCancel = true;
    Label_GalleryStatus->setText("Cancelling…");
    return;
  }
  QDialog::reject();
}

void ExecuteExportGalleryDialog(QWidget* parent, const TGalleryBranch& branch) {
  // The dialog copies the branch, but only the pointer to its database, which must therefore stay
  // valid until exec returns.
  TfrmExportGallery dialog(parent, branch);
  dialog.exec();
}
