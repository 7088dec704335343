// A minimised History or Fitness Monitor window comes back, raised and
// active, from every command that shows it: Ctrl+H and the History menu,
// Ctrl+M and the Fitness Monitor button.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "fHistory.h"
#include "uGuiTestSupport.h"
#include "uMainWindowFixture.h"
#include "uRowNames.h"

namespace {

// Opens the button's menu as a click does and chooses the item once the
// menu shows.
void ChooseFromButtonMenu(QPushButton* button, QAction* item) {
  QTimer poller;
  poller.setInterval(10);
  QObject::connect(&poller, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    poller.stop();
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
  });
  poller.start();
  QTest::mouseClick(button, Qt::LeftButton);
}

struct TComeBack {
  const char* Name;
  // The window the command shows, made once by the command itself.
  QWidget* (*Window)(TfrmVisaro& main);
  void (*Command)(TfrmVisaro& main);
};
void PrintTo(const TComeBack& row, std::ostream* out) {
  *out << row.Name;
}

QWidget* HistoryWindow(TfrmVisaro& main) {
  return main.HistoryWindow();
}
QWidget* Monitor(TfrmVisaro& main) {
  return dynamic_cast<QWidget*>(main.Population().FitnessMonitor);
}

const TComeBack Commands[] = {
    {"Ctrl+H", HistoryWindow,
     [](TfrmVisaro& main) {
       QTest::keyClick(main.windowHandle(), Qt::Key_H, Qt::ControlModifier);
     }},
    {"the History menu", HistoryWindow,
     [](TfrmVisaro& main) { ChooseFromButtonMenu(main.Button_History, main.HistoryWindow1); }},
    {"Ctrl+M", Monitor,
     [](TfrmVisaro& main) {
       QTest::keyClick(main.windowHandle(), Qt::Key_M, Qt::ControlModifier);
     }},
    {"the Fitness Monitor button", Monitor,
     [](TfrmVisaro& main) { QTest::mouseClick(main.Button_FitnessMonitor, Qt::LeftButton); }},
};

class AMinimisedWindow : public MainWindowFixture, public ::testing::WithParamInterface<TComeBack> {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    Window->show();
    Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get(), WaitLimitMilliseconds));
  }
  void RunCommand() {
    Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get(), WaitLimitMilliseconds));
    GetParam().Command(*Window);
  }
};

TEST_P(AMinimisedWindow, ComesBackRaisedAndActive) {
  RunCommand();
  QWidget* shown = GetParam().Window(*Window);
  ASSERT_NE(shown, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return shown->isVisible(); }));
  for (int time = 0; time < 2; ++time) {
    shown->showMinimized();
    ASSERT_TRUE(shown->isMinimized());
    RunCommand();
    EXPECT_TRUE(WaitUntil([&] { return !shown->isMinimized(); })) << time;
    EXPECT_TRUE(shown->isVisible());
    EXPECT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == shown; })) << time;
  }
  // A maximised window comes back maximised.
  shown->showMaximized();
  shown->showMinimized();
  RunCommand();
  EXPECT_TRUE(WaitUntil([&] { return !shown->isMinimized(); }));
  EXPECT_TRUE(shown->isMaximized());
}

INSTANTIATE_TEST_SUITE_P(Commands, AMinimisedWindow, ::testing::ValuesIn(Commands), NameOfRow());

}  // namespace
