// Where the fitness monitor opens at start-up on a Full HD screen (the
// test's own screen): beside the main window, which moves over a little to
// make room, and never over it.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <memory>

#include "fFitnessMonitor.h"
#include "fVisaro.h"

namespace {

class MonitorPlace : public ::testing::Test {
 protected:
  void SetUp() override {
    Screen = QGuiApplication::primaryScreen()->availableGeometry();
    if (Screen.width() < 1920) GTEST_SKIP() << "needs the Full HD screen of wide-screen.json";
    Start();
  }
  // The program starts, after the last run ended as it does when its
  // window closes.
  void Start() {
    if (Window) Window->close();
    Window.reset();
    Window = std::make_unique<TfrmVisaro>();
    Monitor = dynamic_cast<QWidget*>(Window->Population().FitnessMonitor);
    ASSERT_NE(Monitor, nullptr);
  }

  QRect Screen;
  std::unique_ptr<TfrmVisaro> Window;
  QWidget* Monitor = nullptr;
};

TEST_F(MonitorPlace, OpensBesideTheMainWindowWithoutCoveringIt) {
  ASSERT_TRUE(Monitor->isVisible());
  const QRect main = Window->frameGeometry();
  const QRect monitor = Monitor->frameGeometry();
  EXPECT_FALSE(monitor.intersects(main));
  EXPECT_TRUE(Screen.contains(main));
  EXPECT_TRUE(Screen.contains(monitor));
  EXPECT_EQ(monitor.top(), main.top());
  EXPECT_EQ(main.size(), QSize(779, 612)) << "the main window keeps its size";
}

TEST_F(MonitorPlace, APlaceTheUserGaveItStaysWhileItLeavesTheMainWindowClear) {
  // Beside the main window as the program put it, a little further out.
  const QRect main = Window->frameGeometry();
  const QRect monitor = Monitor->frameGeometry();
  const QPoint clear(monitor.left() < main.left() ? main.left() - monitor.width() - 4
                                                  : main.left() + main.width() + 4,
                     main.top() + 30);
  Monitor->move(clear);
  Start();
  EXPECT_EQ(Monitor->frameGeometry().topLeft(), clear);

  // Over the main window it is placed beside it again.
  Monitor->move(Window->frameGeometry().topLeft() + QPoint(100, 100));
  Start();
  EXPECT_FALSE(Monitor->frameGeometry().intersects(Window->frameGeometry()));
}

}  // namespace
