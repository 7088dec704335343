// The save dialog every window uses: the folder it starts in, a typed name
// beside a folder of that name, and names with "~".
#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>

#include "uGuiTestSupport.h"
#include "uSaveFileDialog.h"
#include "uScratchFolder.h"

namespace {

const TSaveFileRequest ReportRequest{"SaveReportDialog", {"Text file (*.txt)"}, "*.txt", "txt"};
const TSaveFileRequest ImageRequest{"SaveDialog_SaveImage", {"PNG Files (*.png)"}, "*.png", ""};

// Runs the dialog of Request, answered by Answer; returns the chosen file.
std::string Choose(const TSaveFileRequest& request,
                   const std::function<void(QFileDialog&)>& answer) {
  AnswerModal<QFileDialog>(answer);
  return ExecuteSaveFileDialog(nullptr, request).toStdString();
}

TEST(SaveFileDialog, EachDialogStartsInTheFolderItWasLastUsedIn) {
  const QTemporaryDir reports;
  const QTemporaryDir pictures;
  QString startedIn;
  EXPECT_EQ(Choose(ReportRequest,
                   [&](QFileDialog& dialog) {
                     dialog.setDirectory(reports.path());
                     TypeFileName(dialog, "run");
                   }),
            QDir(reports.path()).filePath("run.txt").toStdString());
  Choose(ImageRequest, [&](QFileDialog& dialog) {
    dialog.setDirectory(pictures.path());
    TypeFileName(dialog, "one.png");
  });
  for (const auto& [request, folder] :
       {std::pair{ReportRequest, reports.path()}, std::pair{ImageRequest, pictures.path()}}) {
    Choose(request, [&](QFileDialog& dialog) {
      startedIn = dialog.directory().absolutePath();
      dialog.reject();
    });
    EXPECT_EQ(startedIn, QDir(folder).absolutePath()) << request.ObjectName.toStdString();
  }
}

TEST(SaveFileDialog, ACancelledDialogLeavesItsFolderAsItWas) {
  const QTemporaryDir first;
  const QTemporaryDir second;
  Choose(ReportRequest, [&](QFileDialog& dialog) {
    dialog.setDirectory(first.path());
    TypeFileName(dialog, "kept");
  });
  Choose(ReportRequest, [&](QFileDialog& dialog) {
    dialog.setDirectory(second.path());
    dialog.reject();
  });
  QString startedIn;
  Choose(ReportRequest, [&](QFileDialog& dialog) {
    startedIn = dialog.directory().absolutePath();
    dialog.reject();
  });
  EXPECT_EQ(startedIn, QDir(first.path()).absolutePath());
}

// "report" typed where a folder "report" is, in the dialog's folder or in
// the program's current one: the report file, neither the folder nor a file
// without the suffix.
TEST(SaveFileDialog, ANameLikeAFolderIsTheFileOfTheDialogsType) {
  const struct {
    const char* Name;
    bool FolderInTheDialogsFolder;
    bool FolderInTheCurrentFolder;
  } cases[] = {
      {"InTheDialogsFolder", true, false},
      {"InTheCurrentFolder", false, true},
      {"InBoth", true, true},
  };
  for (const auto& c : cases) {
    const TScratchFolder current;
    ASSERT_TRUE(current.IsCurrent());
    const QTemporaryDir temporary;
    const QDir folder(temporary.path());
    if (c.FolderInTheCurrentFolder) ASSERT_TRUE(QDir(current.Path()).mkdir("report"));
    if (c.FolderInTheDialogsFolder) ASSERT_TRUE(folder.mkdir("report"));
    EXPECT_EQ(Choose(ReportRequest,
                     [&](QFileDialog& dialog) {
                       dialog.setDirectory(folder.path());
                       TypeFileName(dialog, "report");
                     }),
              folder.filePath("report.txt").toStdString())
        << c.Name;
  }
}

// With a "/" after it the folder opens, as a double-click does, and the
// name typed there goes into it.
TEST(SaveFileDialog, AFolderNameWithASlashOpensTheFolder) {
  const QTemporaryDir temporary;
  const QDir folder(temporary.path());
  ASSERT_TRUE(folder.mkdir("report"));
  QStringList stayedOpenIn;
  EXPECT_EQ(Choose(ReportRequest,
                   [&](QFileDialog& dialog) {
                     dialog.setDirectory(folder.path());
                     TypeFileName(dialog, "report/");
                     if (dialog.isVisible()) stayedOpenIn << dialog.directory().absolutePath();
                     // Enter on the emptied name writes nothing.
                     TypeFileName(dialog, "");
                     if (dialog.isVisible()) TypeFileName(dialog, "inside");
                   }),
            folder.filePath("report/inside.txt").toStdString());
  EXPECT_EQ(stayedOpenIn, QStringList{QDir(folder.filePath("report")).absolutePath()});
}

TEST(SaveFileDialog, TildeStandsForTheHomeFolder) {
  const QString home = QDir::homePath();
  const struct {
    const char* Typed;
    QString Expanded;
  } cases[] = {
      {"~", home},
      {"~/x.png", home + "/x.png"},
      {"~/pictures/", home + "/pictures/"},
      {"/tmp/~/x", "/tmp/~/x"},
      {"~x", "~x"},
      {"x~", "x~"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExpandHome(c.Typed), c.Expanded) << c.Typed;
    if (QString(c.Typed).startsWith("~/") || QString(c.Typed) == "~")
      EXPECT_EQ(AbbreviateHome(c.Expanded), c.Typed) << c.Typed;
  }
  EXPECT_EQ(AbbreviateHome(home + "x/y"), home + "x/y") << "another folder that starts alike";
}

}  // namespace
