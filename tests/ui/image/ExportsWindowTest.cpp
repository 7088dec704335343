// The Exports window as a user reads it: the running export, the ones that
// wait their turn with a Cancel each, how the last one ended (also while its
// error box is open) and the folder of the last file written.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "fExports.h"
#include "uGenotypeText.h"
#include "uGuiTestSupport.h"

namespace {

// Bias and coordinates into a Sigmoid: a soft gradient.
constexpr const char* Gradient = R"(
  I 0
  I 1
  I 2
  I 3
  O 4
  C 0 : 1 -> 4 1.5
  C 1 : 3 -> 4 -2
)";

class ExportsWindowTest : public ::testing::Test {
 protected:
  void TearDown() override {
    Exports.CancelAll();
    EXPECT_TRUE(WaitUntil([this] { return Exports.Pending() == 0; }));
    TfrmExports::SetFolderOpener({});
  }

  // A picture of Width x Height; a large one runs long enough to be seen
  // running (its bands end between cancels).
  TExportJob Job(const QString& fileName, int width, int height, int smoothing = 1) {
    TExportJob job;
    job.Genotype = GenotypeFromText(Population, Gradient);
    job.Genotype->PreparePhenotype();
    job.Noise = &Noise;
    job.Settings.Width = width;
    job.Settings.Height = height;
    job.Settings.Supersample = smoothing;
    job.FileName = QFile::encodeName(fileName).toStdString();
    return job;
  }
  TExportJob LargeJob(const QString& fileName) { return Job(fileName, 12000, 12000, 4); }

  template <class T>
  T* Find(const char* name) {
    T* widget = Exports.findChild<T*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  QStringList WaitingCaptions() {
    QStringList captions;
    for (QLabel* label : Exports.findChildren<QLabel*>("lbWaitingExport"))
      captions << label->text();
    return captions;
  }
  bool Running(const QString& shortName) {
    return WaitUntil(
        [&] { return Find<QLabel>("lbExportFile")->text().startsWith("Exporting " + shortName); });
  }
  static TExportEnd WaitForEnd(QSignalSpy& ended) {
    EXPECT_TRUE(WaitForSignal(ended));
    if (ended.isEmpty()) return TExportEnd::eeFailed;
    return ended.takeFirst().at(1).value<TExportEnd>();
  }
  QString PathOf(const QString& name) const { return Folder.filePath(name); }

  TfrmExports& Exports = TfrmExports::Instance();
  TTestPopulation Population;
  TNoise Noise{1024};
  QTemporaryDir Folder;
};

TEST_F(ExportsWindowTest, EveryWaitingExportHasItsOwnCancel) {
  QSignalSpy ended(&Exports, &TfrmExports::ExportEnded);
  Exports.Add(LargeJob(PathOf("large.png")));
  Exports.Add(Job(PathOf("first.png"), 64, 48));
  Exports.Add(Job(PathOf("second.png"), 32, 24));
  ASSERT_TRUE(Running("large.png (2 more waiting)"));
  EXPECT_EQ(WaitingCaptions(),
            (QStringList{"first.png (64 × 48 PNG)", "second.png (32 × 24 PNG)"}));

  const QList<QPushButton*> cancels = Exports.findChildren<QPushButton*>("Button_CancelWaiting");
  ASSERT_EQ(cancels.size(), 2);
  QTest::mouseClick(cancels[1], Qt::LeftButton);
  ASSERT_EQ(WaitForEnd(ended), TExportEnd::eeCancelled);
  EXPECT_EQ(WaitingCaptions(), QStringList{"first.png (64 × 48 PNG)"});
  EXPECT_TRUE(Find<QLabel>("lbExportFile")->text().startsWith("Exporting large.png"))
      << "the running export runs on";
  EXPECT_TRUE(Find<QLabel>("lbLastExport")->text().startsWith("Cancelled: second.png"));

  QTest::mouseClick(Find<QPushButton>("Button_CancelExport"), Qt::LeftButton);
  ASSERT_EQ(WaitForEnd(ended), TExportEnd::eeCancelled);
  ASSERT_EQ(WaitForEnd(ended), TExportEnd::eeWritten);
  EXPECT_EQ(QDir(Folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"first.png"});
  EXPECT_TRUE(WaitingCaptions().isEmpty());
  EXPECT_EQ(Find<QLabel>("lbExportFile")->text(), "No export is running");
  EXPECT_EQ(Exports.Pending(), 0);
}

// While the box about a failure is open, the window behind it says so too.
TEST_F(ExportsWindowTest, AFailureShowsInTheWindowBeforeItsBoxOpens) {
  QSignalSpy ended(&Exports, &TfrmExports::ExportEnded);
  QString fileLabel;
  QString lastExport;
  bool cancelEnabled = true;
  bool boxShown = false;
  AnswerModal<QMessageBox>([&](QMessageBox& box) {
    boxShown = true;
    fileLabel = Find<QLabel>("lbExportFile")->text();
    lastExport = Find<QLabel>("lbLastExport")->text();
    cancelEnabled = Find<QPushButton>("Button_CancelExport")->isEnabled();
    box.accept();
  });
  // Nobody, not even root, can make a file in /sys.
  Exports.Add(Job("/sys/rings.png", 32, 24));
  ASSERT_EQ(WaitForEnd(ended), TExportEnd::eeFailed);
  ASSERT_TRUE(WaitUntil([&] { return boxShown; }));
  EXPECT_EQ(fileLabel, "No export is running");
  EXPECT_FALSE(cancelEnabled);
  EXPECT_TRUE(lastExport.startsWith("Failed: rings.png (no file written)"))
      << lastExport.toStdString();
}

TEST_F(ExportsWindowTest, ShowInFolderOpensTheFolderOfTheLastFileWritten) {
  QStringList opened;
  TfrmExports::SetFolderOpener([&](const QString& folder) {
    opened << folder;
    return true;
  });
  QSignalSpy ended(&Exports, &TfrmExports::ExportEnded);
  ASSERT_TRUE(QDir(Folder.path()).mkdir("prints"));
  Exports.Add(Job(PathOf("prints/rings.png"), 32, 24));
  ASSERT_EQ(WaitForEnd(ended), TExportEnd::eeWritten);
  auto* showInFolder = Find<QPushButton>("Button_ShowInFolder");
  ASSERT_TRUE(showInFolder->isEnabled());
  QTest::mouseClick(showInFolder, Qt::LeftButton);
  EXPECT_EQ(opened, QStringList{QDir(PathOf("prints")).absolutePath()});

  // A folder that cannot be opened is told.
  TfrmExports::SetFolderOpener([](const QString&) { return false; });
  TErrorBoxes boxes;
  QTest::mouseClick(showInFolder, Qt::LeftButton);
  ASSERT_EQ(boxes.Texts.size(), 1);
  EXPECT_TRUE(boxes.Texts[0].contains("could not be opened")) << boxes.Texts[0].toStdString();
}

}  // namespace
