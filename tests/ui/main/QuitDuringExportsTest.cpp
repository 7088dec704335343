// Quitting while an export runs or waits: the program asks whether to wait
// for it, to cancel it, or not to quit, and does what the user chose. The
// Exports window comes back from the main window's menu too.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "fExports.h"
#include "uGuiTestSupport.h"
#include "uMainWindowFixture.h"

namespace {

class QuitDuringExports : public MainWindowFixture {
 protected:
  void TearDown() override {
    Exports().CancelAll();
    EXPECT_TRUE(WaitUntil([] { return Exports().Pending() == 0; }));
    MainWindowFixture::TearDown();
  }

  static TfrmExports& Exports() { return TfrmExports::Instance(); }

  // The first image's picture; a large one runs long enough to be running
  // still when the window closes.
  void Queue(const QString& name, int side, int smoothing = 1) {
    TExportJob job;
    job.Genotype = Genotypes()[0]->Clone();
    job.Genotype->PreparePhenotype();
    job.Noise = &Window->Noise();
    job.Options = Window->RenderOptions();
    job.Settings.Width = side;
    job.Settings.Height = side;
    job.Settings.Supersample = smoothing;
    job.FileName = QFile::encodeName(Folder.filePath(name)).toStdString();
    Exports().Add(std::move(job), Window.get());
  }
  void QueueLarge(const QString& name) { Queue(name, 12000, 4); }
  bool Running(const QString& name) {
    return WaitUntil([&] {
      return Exports().findChild<QLabel*>("lbExportFile")->text().startsWith("Exporting " + name);
    });
  }
  // Closes the main window as the user does and gives Answer to its
  // question; returns whether it closed.
  bool CloseAnswering(QMessageBox::StandardButton answer) {
    TDialogScript script;
    script.Press(answer);
    const bool closed = Window->close();
    EXPECT_EQ(script.Seen.size(), 1) << script.Seen.join(", ").toStdString();
    Asked = script.Seen;
    return closed;
  }
  QStringList Asked;
  QStringList Files() const { return QDir(Folder.path()).entryList(QDir::Files | QDir::Hidden); }
  template <class T>
  static T* InExports(const char* name) {
    return Exports().findChild<T*>(name);
  }

  QTemporaryDir Folder;
};

TEST_F(QuitDuringExports, WithNothingToExportTheWindowClosesAtOnce) {
  QSignalSpy closed(Window.get(), &TfrmVisaro::closed);
  TDialogScript script;
  EXPECT_TRUE(Window->close());
  EXPECT_EQ(closed.count(), 1);
  EXPECT_TRUE(script.Seen.isEmpty()) << script.Seen.join(", ").toStdString();
}

TEST_F(QuitDuringExports, DontQuitLeavesEverythingRunning) {
  QSignalSpy closed(Window.get(), &TfrmVisaro::closed);
  QueueLarge("large.png");
  ASSERT_TRUE(Running("large.png"));
  EXPECT_FALSE(CloseAnswering(QMessageBox::Cancel));
  EXPECT_EQ(Asked, QStringList{"An export is still running."});
  EXPECT_TRUE(Window->isVisible());
  EXPECT_EQ(closed.count(), 0);
  EXPECT_EQ(Exports().Pending(), 1);
  EXPECT_TRUE(Running("large.png")) << "the export runs on";
}

TEST_F(QuitDuringExports, CancelAndQuitQuitsAtOnceAndLeavesNoFile) {
  QSignalSpy closed(Window.get(), &TfrmVisaro::closed);
  QueueLarge("large.png");
  Queue("small.png", 40);
  ASSERT_TRUE(Running("large.png"));
  EXPECT_TRUE(CloseAnswering(QMessageBox::Discard));
  EXPECT_EQ(Asked, QStringList{"2 exports are still running or waiting their turn."});
  EXPECT_EQ(closed.count(), 1);
  EXPECT_TRUE(WaitUntil([] { return Exports().Pending() == 0; }));
  EXPECT_TRUE(Files().isEmpty()) << Files().join(", ").toStdString();
}

// The program quits once the exports are done: here the large one is
// cancelled from the Exports window, and the small one after it is written
// first.
TEST_F(QuitDuringExports, WaitQuitsWhenTheLastExportIsDone) {
  QSignalSpy closed(Window.get(), &TfrmVisaro::closed);
  QueueLarge("large.png");
  Queue("small.png", 40);
  ASSERT_TRUE(Running("large.png"));
  EXPECT_FALSE(CloseAnswering(QMessageBox::Yes));
  EXPECT_FALSE(Window->isVisible()) << "the program's windows go";
  EXPECT_TRUE(Exports().isVisible()) << "the progress stays in view";
  EXPECT_TRUE(InExports<QLabel>("lbQuitWhenDone")->isVisible());
  EXPECT_EQ(closed.count(), 0);

  QTest::mouseClick(InExports<QPushButton>("Button_CancelExport"), Qt::LeftButton);
  ASSERT_TRUE(WaitForSignal(closed));
  EXPECT_EQ(Files(), QStringList{"small.png"});
  EXPECT_EQ(Exports().Pending(), 0);
}

TEST_F(QuitDuringExports, DontQuitWhileWaitingBringsTheWindowsBack) {
  QSignalSpy closed(Window.get(), &TfrmVisaro::closed);
  QueueLarge("large.png");
  ASSERT_TRUE(Running("large.png"));
  EXPECT_FALSE(CloseAnswering(QMessageBox::Yes));
  ASSERT_FALSE(Window->isVisible());
  QTest::mouseClick(InExports<QPushButton>("Button_DontQuit"), Qt::LeftButton);
  EXPECT_TRUE(Window->isVisible());
  // Closing the Exports window while it waits would leave nothing on the
  // screen: it does as Don't Quit does.
  EXPECT_FALSE(CloseAnswering(QMessageBox::Yes));
  ASSERT_FALSE(Window->isVisible());
  Exports().close();
  EXPECT_TRUE(Window->isVisible());
  EXPECT_FALSE(InExports<QLabel>("lbQuitWhenDone")->isVisible());
  // The export ending now quits nothing.
  QTest::mouseClick(InExports<QPushButton>("Button_CancelExport"), Qt::LeftButton);
  EXPECT_TRUE(WaitUntil([] { return Exports().Pending() == 0; }));
  EXPECT_EQ(closed.count(), 0);
  EXPECT_TRUE(Window->isVisible());
}

// Ctrl+E and the image menu's entry show the window again, with what waits.
TEST_F(QuitDuringExports, TheExportsWindowComesBackFromTheMainWindow) {
  QueueLarge("large.png");
  Queue("small.png", 40);
  ASSERT_TRUE(Running("large.png"));
  Exports().close();
  ASSERT_FALSE(Exports().isVisible());
  Window->activateWindow();
  ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == Window.get(); }));
  QTest::keyClick(Window->windowHandle(), Qt::Key_E, Qt::ControlModifier);
  EXPECT_TRUE(Exports().isVisible());
  EXPECT_EQ(InExports<QLabel>("lbWaitingExport")->text(), "small.png (40 × 40 PNG)");

  Exports().close();
  ChooseFromContextMenu(&View(3), Window->ExportsWindow1);
  EXPECT_TRUE(Exports().isVisible());
}

}  // namespace
