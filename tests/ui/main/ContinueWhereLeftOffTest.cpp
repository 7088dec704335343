// "Continue where you left off" in the main window: the grid shown when the
// window closed comes back with its clicks, the focus is on the grid's side
// so that Enter breeds, launches that continue at once leave no headings
// behind, and a long history message can be read whole.
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <string>
#include <vector>

#include "fHistory.h"
#include "uGuiTestSupport.h"
#include "uMainWindowFixture.h"
#include "uScratchFolder.h"

namespace {

class ContinueWhereLeftOff : public MainWindowFixture {
 protected:
  // The program started again on the file, as the user starts it.
  void Relaunch(const std::string& file) {
    Window.reset();
    Window = std::make_unique<TfrmVisaro>();
    Window->StartHistory(file);
  }
  bool ContinueOffered() const { return Window->Button_Continue->isVisibleTo(Window.get()); }
  // The history in a folder of the test's own.
  std::string File() const { return Folder.FilePath("history.sqlite").toStdString(); }

  TScratchFolder Folder;
};

TEST_F(ContinueWhereLeftOff, BackAClickAndQuitComeBackAsTheyWereLeft) {
  ASSERT_TRUE(Folder.IsCurrent());
  const std::string file = File();
  Window->StartHistory(file);
  for (int generation = 1; generation < 6; ++generation) {
    ClickView(generation);
    Click(Window->Button_NewGeneration);
  }
  ASSERT_EQ(Window->Model().GenerationNumber(), 6);
  Click(Window->Button_Back);
  ClickView(9);
  const std::vector<std::string> left = GridGenes();
  const std::vector<int> badges = Badges();

  Relaunch(file);
  ASSERT_TRUE(ContinueOffered());
  EXPECT_EQ(Window->Button_Continue->text(), "Continue where\nyou left off\n(generation 5)");
  Click(Window->Button_Continue);
  EXPECT_EQ(Window->Model().GenerationNumber(), 5);
  EXPECT_EQ(Window->Label_GenerationNumber->text(), "Generation 5");
  EXPECT_EQ(GridGenes(), left);
  EXPECT_EQ(Badges(), badges);
}

// The button that took the focus goes away: the focus must not pass on to
// the History button, whose menu Enter would open.
TEST_F(ContinueWhereLeftOff, AfterContinueEnterBreedsTheNextGeneration) {
  ASSERT_TRUE(Folder.IsCurrent());
  const std::string file = File();
  Window->StartHistory(file);
  ClickView(3);
  Click(Window->Button_NewGeneration);
  ClickView(4);

  Relaunch(file);
  Window->show();
  Window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get(), WaitLimitMilliseconds));
  ASSERT_TRUE(ContinueOffered());
  Click(Window->Button_Continue);
  ASSERT_EQ(Window->Model().GenerationNumber(), 2);
  EXPECT_NE(QApplication::focusWidget(), Window->Button_History);
  // A menu that opens would wait for the user: it is closed and noted.
  bool menuOpened = false;
  QTimer closer;
  closer.setInterval(10);
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (QWidget* popup = QApplication::activePopupWidget()) {
      menuOpened = true;
      popup->close();
    }
  });
  closer.start();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_FALSE(menuOpened);
  EXPECT_EQ(Window->Model().GenerationNumber(), 3) << "Enter bred";
}

TEST_F(ContinueWhereLeftOff, LaunchesThatContinueAtOnceLeaveNoHeadingsBehind) {
  ASSERT_TRUE(Folder.IsCurrent());
  const std::string file = File();
  Window->StartHistory(file);
  ClickView(2);
  Click(Window->Button_NewGeneration);
  for (int launch = 0; launch < 3; ++launch) {
    Relaunch(file);
    ASSERT_TRUE(ContinueOffered()) << launch;
    Click(Window->Button_Continue);
  }
  Relaunch(file);
  ASSERT_EQ(Window->HistoryRecorder()->Database().Sessions().size(), 1u);
  Window->HistoryWindow1->trigger();
  TfrmHistory* history = Window->HistoryWindow();
  ASSERT_NE(history, nullptr);
  // The session worked in, and this launch's own, which is written once the
  // user works in it.
  EXPECT_EQ(history->Layout().Headings.size(), 2u);
  // Continued, this launch goes on in that session: one heading.
  Click(Window->Button_Continue);
  EXPECT_EQ(history->Layout().Headings.size(), 1u);
  EXPECT_EQ(Window->Model().History().Roots().size(), 2u) << "the start-up grid stays in reach";
}

TEST_F(ContinueWhereLeftOff, ALongHistoryMessageCanBeReadWhole) {
  ASSERT_TRUE(Folder.IsCurrent());
  const QString deep = Folder.FilePath(
      "a/folder/with/a/rather/long/name/that/does/not/fit/in/the/column/beside/the/grid");
  ASSERT_TRUE(QDir().mkpath(deep));
  const QString file = deep + "/history.sqlite";
  {
    QFile damaged(file);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(QByteArray(5000, 'x'));
  }
  Window->StartHistory(file.toStdString());
  const QString message = Window->Label_HistoryStatus->text();
  const QString movedTo =
      QString::fromStdString(Window->HistoryRecorder()->Database().MovedAsideTo());
  ASSERT_TRUE(message.contains(movedTo)) << message.toStdString();
  EXPECT_FALSE(Window->Label_HistoryStatus->ShowsWholeText());

  TErrorBoxes boxes;
  Click(Window->Label_HistoryStatus);
  ASSERT_EQ(boxes.Texts.size(), 1);
  EXPECT_EQ(boxes.Texts[0], message) << "the whole message, where the file went included";

  // A short message is whole, and a click opens nothing.
  Window->Label_HistoryStatus->setText("Recorded.");
  EXPECT_TRUE(Window->Label_HistoryStatus->ShowsWholeText());
  Click(Window->Label_HistoryStatus);
  EXPECT_EQ(boxes.Texts.size(), 1);
  // A taller window shows more of a long one.
  Window->Label_HistoryStatus->setText(message);
  Window->resize(Window->width(), 1400);
  EXPECT_TRUE(WaitUntil([&] { return Window->Label_HistoryStatus->ShowsWholeText(); }));
}

}  // namespace
