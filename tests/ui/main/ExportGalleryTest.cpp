// File › Export Gallery…: the favourites or the branch shown, written into a
// chosen folder off the window's thread, asking before a folder that is not
// empty, and cancelled without a half-written file.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "fExportGallery.h"
#include "uFavoritesStore.h"
#include "uGalleryFixtures.h"
#include "uGuiTestSupport.h"
#include "uHistoryDatabase.h"
#include "uScratchFolder.h"
#include "uTransferFunctionClasses.h"

namespace {

// Drives the real dialog through its widgets, found by object name. A test opens it, chooses a
// source and a folder, clicks Export and then waits, because the writing goes on after the click
// returns.
class ExportGallery : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Scratch.IsCurrent());
    // As the main window does, which opens the dialog.
    RegisterAllTransferFunctions();
    // The temporary stream closes at the end of the statement, so the store is complete on disk
    // before its path is handed over.
    std::ofstream(StoreFile().toStdString()) << GalleryStoreText();
    UseFavoritesStore(StoreFile().toStdString());
    Folder = Scratch.FilePath("gallery");
  }
  void TearDown() override {
    // The dialog goes first, so that it never sees the store change under it.
    Dialog.reset();
    UseFavoritesStore("");
  }

  QString StoreFile() const { return Scratch.FilePath("Images.xml"); }

  void Open(TGalleryBranch branch = {}) {
    Dialog = std::make_unique<TfrmExportGallery>(nullptr, std::move(branch));
    Dialog->show();
  }
  // ASSERT needs a function that returns void, so a wrong name is reported with EXPECT and null is
  // still returned.
  template <class T>
  T* Named(const char* name) const {
    T* widget = Dialog->findChild<T*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  void ChooseSource(const QString& text) const {
    auto* box = Named<QComboBox>("cbSource");
    const int index = box->findText(text);
    // Ends this helper only; the calling test runs on with the source unchanged, but is already
    // marked as failed.
    ASSERT_GE(index, 0) << text.toStdString();
    box->setCurrentIndex(index);
  }
  void ChooseFolder(const QString& folder) const {
    // Has to come before the click, whose handler runs inside mouseClick and needs the folder by
    // then.
    SetNextGalleryFolder(folder);
    QTest::mouseClick(Named<QPushButton>("Button_ChooseFolder"), Qt::LeftButton);
  }
  void ClickExport() const {
    QTest::mouseClick(Named<QPushButton>("Button_Export"), Qt::LeftButton);
  }
  // Export with nothing to ask; the text of the message that says it is
  // done, which is closed, or empty when none came.
  QString ExportAndCloseTheMessage() const {
    TDialogScript script;
    script.Press(QMessageBox::Close);
    ClickExport();
    // Waits for the writing to end, then for the message. A timeout in either gives an empty
    // string, which callers must check.
    if (!WaitUntilWritten() || !WaitUntil([&] { return !script.Seen.isEmpty(); })) return {};
    return script.Seen.front();
  }
  // Also true when no writing began, as after the answer No, so it does not show that anything was
  // written.
  bool WaitUntilWritten() const {
    return WaitUntil([this] { return !Dialog->Writing(); });
  }
  QStringList FilesIn(const QString& folder) const {
    QStringList files;
    // Hidden files are listed too, so nothing in the folder escapes the counts and comparisons.
    // The iterator promises no order, hence the sort below.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
  }
  static QByteArray Read(const QString& file) {
    QFile in(file);
    // A file that cannot be opened reads the same as an empty one.
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
  }

  // Members are destroyed in reverse order, so the dialog is gone before the scratch folder.
  TScratchFolder Scratch;
  QString Folder;
  std::unique_ptr<TfrmExportGallery> Dialog;
};

TEST_F(ExportGallery, WritesTheFavouritesIndexAndAPagePerImage) {
  Open();
  ChooseSource("All favourites");
  ChooseFolder(Folder);
  EXPECT_EQ(Named<QLineEdit>("editFolder")->text(), QDir::toNativeSeparators(Folder));
  const QString message = ExportAndCloseTheMessage();
  ASSERT_FALSE(message.isEmpty());
  EXPECT_TRUE(message.contains("is written")) << message.toStdString();
  EXPECT_TRUE(message.contains("index.html"));
  EXPECT_TRUE(Read(Folder + "/index.html").contains("</html>"));
  // The paths are relative with forward slashes, so the pattern leaves out index.html at the top.
  QStringList pages = FilesIn(Folder).filter(QRegularExpression("^pages/.*\\.html$"));
  EXPECT_GE(pages.size(), 3) << FilesIn(Folder).join(' ').toStdString();
  EXPECT_TRUE(Named<QPushButton>("Button_Export")->isEnabled());
}

TEST_F(ExportGallery, OneCollectionShowsOnlyItsFavourites) {
  Open();
  ChooseSource("All favourites");
  // A folder of its own for the full gallery: the second export then meets no earlier files and
  // asks nothing, and the two counts stay separate.
  ChooseFolder(Scratch.FilePath("all"));
  {
    const QString message = ExportAndCloseTheMessage();
    ASSERT_FALSE(message.isEmpty());
  }
  ChooseSource("Favourites: Mixed");
  ChooseFolder(Folder);
  const QString message = ExportAndCloseTheMessage();
  ASSERT_FALSE(message.isEmpty());
  const qsizetype all = FilesIn(Scratch.FilePath("all")).size();
  const qsizetype mixed = FilesIn(Folder).size();
  EXPECT_GT(mixed, 0);
  EXPECT_LT(mixed, all);
  EXPECT_FALSE(Read(Folder + "/index.html").contains("Rings"));
}

struct TNotEmptyCase {
  const char* Name;
  QMessageBox::StandardButton Answer;
  bool Written;
};
void PrintTo(const TNotEmptyCase& row, std::ostream* out) {
  *out << row.Name;
}

// ExportGallery already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class ExportGalleryNotEmpty : public ExportGallery,
                              public ::testing::WithParamInterface<TNotEmptyCase> {};

// A folder with a file of the user's in it: the dialog asks, naming what it
// holds and that only an earlier gallery's files are replaced; the user's
// file stays either way.
TEST_P(ExportGalleryNotEmpty, AsksFirstAndKeepsTheUsersFiles) {
  ASSERT_TRUE(QDir().mkpath(Folder));
  std::ofstream((Folder + "/notes.txt").toStdString()) << "mine";
  Open();
  ChooseSource("All favourites");
  ChooseFolder(Folder);
  TDialogScript script;
  script.Press(GetParam().Answer);
  // Presses are given in the order the boxes appear: the question first, and the closing message
  // only if something gets written.
  if (GetParam().Written) script.Press(QMessageBox::Close);
  ClickExport();
  ASSERT_TRUE(WaitUntil([&] { return !script.Seen.isEmpty(); }));
  ASSERT_TRUE(WaitUntilWritten());
  if (GetParam().Written) {
    ASSERT_TRUE(WaitUntil([&] { return script.Seen.size() == 2; }));
  }
  const QString question = script.Seen.front();
  EXPECT_TRUE(question.contains("not empty")) << question.toStdString();
  EXPECT_TRUE(question.contains("1 file")) << question.toStdString();
  EXPECT_TRUE(
      question.contains("Only files an earlier gallery wrote there are replaced (0 of them)"))
      << question.toStdString();
  EXPECT_EQ(QFile::exists(Folder + "/index.html"), GetParam().Written);
  if (!GetParam().Written) {
    // After No the folder is exactly as it was found, with no listing or empty subfolder's file
    // added.
    EXPECT_EQ(FilesIn(Folder), QStringList{"notes.txt"});
  }
  EXPECT_EQ(Read(Folder + "/notes.txt"), "mine");
}

INSTANTIATE_TEST_SUITE_P(Answers, ExportGalleryNotEmpty,
                         ::testing::Values(TNotEmptyCase{"No", QMessageBox::No, false},
                                           TNotEmptyCase{"Yes", QMessageBox::Yes, true}));

// A second gallery into the same folder: asked about the first one's files,
// which it replaces, with the user's file left as it was.
TEST_F(ExportGallery, ASecondGalleryReplacesTheFirstsFilesOnly) {
  Open();
  ChooseSource("All favourites");
  ChooseFolder(Folder);
  {
    const QString message = ExportAndCloseTheMessage();
    ASSERT_FALSE(message.isEmpty());
  }
  // Taken before notes.txt is added, so it holds the gallery's files alone. Had the first export
  // written 12, the question would say 13 files, 12 of them replaceable.
  const QStringList first = FilesIn(Folder);
  std::ofstream((Folder + "/notes.txt").toStdString()) << "mine";
  TDialogScript script;
  script.Press(QMessageBox::Yes).Press(QMessageBox::Close);
  ClickExport();
  ASSERT_TRUE(WaitUntil([&] { return script.Seen.size() == 2; }));
  EXPECT_TRUE(script.Seen.front().contains(QString("holds %1 files").arg(first.size() + 1)))
      << script.Seen.front().toStdString();
  EXPECT_TRUE(script.Seen.front().contains(QString("(%1 of them)").arg(first.size())))
      << script.Seen.front().toStdString();
  QStringList expected = first;
  expected << "notes.txt";
  expected.sort();
  // The same names as before plus the user's file: the second export neither leaves extra files
  // nor drops one.
  EXPECT_EQ(FilesIn(Folder), expected);
  EXPECT_EQ(Read(Folder + "/notes.txt"), "mine");
}

// Cancel while it writes: whatever was written is whole, and listed as the
// gallery's own, so that the next gallery there replaces it without asking
// about it as the user's.
TEST_F(ExportGallery, CancelLeavesOnlyWholeFiles) {
  Open();
  ChooseSource("All favourites");
  ChooseFolder(Folder);
  TErrorBoxes boxes;
  ClickExport();
  // The writing must already be under way when the click returns, or Cancel would have nothing to
  // stop.
  ASSERT_TRUE(Dialog->Writing());
  EXPECT_TRUE(Named<QProgressBar>("ProgressBar_Gallery")->isVisible());
  EXPECT_FALSE(Named<QPushButton>("Button_Export")->isEnabled());
  QTest::mouseClick(Named<QPushButton>("Button_Cancel"), Qt::LeftButton);
  ASSERT_TRUE(WaitUntilWritten());
  ASSERT_TRUE(WaitUntil([&] { return !boxes.Texts.isEmpty(); }));
  // The writing may finish before Cancel takes effect, so either message is right.
  EXPECT_TRUE(boxes.Texts.front().contains("cancelled") ||
              boxes.Texts.front().contains("is written"))
      << boxes.Texts.front().toStdString();
  EXPECT_TRUE(Dialog->isVisible()) << "Cancel while writing stops the writing, not the window";
  // An early Cancel may leave no files at all, and the loop then checks nothing.
  for (const QString& file : FilesIn(Folder)) {
    EXPECT_FALSE(file.contains(".tmp")) << file.toStdString();
    if (file.endsWith(".png")) {
      EXPECT_FALSE(QImage(Folder + "/" + file).isNull()) << file.toStdString();
    }
    if (file.endsWith(".html")) {
      // The closing tag ends a page, so a page cut short lacks it; trimming allows for a final
      // line break.
      EXPECT_TRUE(Read(Folder + "/" + file).trimmed().endsWith("</html>")) << file.toStdString();
    }
  }
  // The gallery compared with is empty, so the count rests on what lies in the folder.
  const TGallery none;
  const TGalleryFolderCheck check = CheckGalleryFolder(Folder.toStdString(), none);
  EXPECT_EQ(check.OtherFiles, 0);
}

// The branch that leads to the grid shown, from the history it was recorded in.
TEST_F(ExportGallery, WritesTheBranchOfTheHistory) {
  const std::string historyFile = Scratch.FilePath("history.sqlite").toStdString();
  TImageEvolutionModel model;
  const TRecordedBranches branches = RecordBranches(model, historyFile);
  // A second, read-only connection to the file the model recorded into.
  THistoryDatabase database(historyFile, THistoryDatabase::TReadOnly{});
  // The label given here ends the source's text in the combo box, so the two must agree.
  Open({&database, branches.BranchTip, "generation 3"});
  ChooseSource("The history's branch to generation 3");
  ChooseFolder(Folder);
  const QString message = ExportAndCloseTheMessage();
  ASSERT_FALSE(message.isEmpty());
  // Three grids lie on the way to generation 3, and all images of each are counted.
  EXPECT_TRUE(message.contains(QString("%1 images").arg(3 * FixtureGridImages)))
      << message.toStdString();
  EXPECT_TRUE(QFile::exists(Folder + "/index.html"));
}

TEST_F(ExportGallery, EveryWidgetHasAName) {
  Open();
  for (const QWidget* widget : Dialog->findChildren<QWidget*>())
    if (widget->parentWidget() == Dialog.get()) {
      EXPECT_FALSE(widget->objectName().isEmpty()) << widget->metaObject()->className();
    }
}

}  // namespace
