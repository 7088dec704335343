// No exception crosses Qt's event loop: failures in a click, a timer and a
// paint are shown, one box at a time, and the program keeps answering.
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "uGuard.h"
#include "uGuiTestSupport.h"
#include "uMainWindowFixture.h"

namespace {

// A widget whose first paint fails, as a broken drawing would.
class TFailingPaint : public QWidget {
 protected:
  void paintEvent(QPaintEvent* /*event*/) override {
    if (FFailed) return;
    FFailed = true;
    throw EListError("paint failed");
  }

 private:
  bool FFailed = false;
};

class ErrorBoundary : public MainWindowFixture {
 protected:
  // The window still does its work: a click counts and a generation breeds.
  void ExpectProgramAnswers() {
    ClickView(0, 2);
    EXPECT_EQ(View(0).Tag, 2);
    Click(Window->Button_NewGeneration);
    EXPECT_EQ((*Window->Population().OldGenotypes)[0]->Fitness, 2);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }
};

TEST_F(ErrorBoundary, AFailingClickHandlerIsShownAndTheWindowCarriesOn) {
  // An unguarded handler: only the application's last resort catches it.
  QPushButton failing("fail");
  QObject::connect(&failing, &QPushButton::clicked, [] { throw EAssertionFailed("Mother must be set!", "uNeatClasses"); });
  failing.show();
  TErrorBoxes boxes;
  Click(&failing);
  ASSERT_EQ(boxes.Texts.size(), 1);
  EXPECT_EQ(boxes.Texts[0], "Mother must be set! (uNeatClasses)");
  EXPECT_EQ(boxes.Icons, std::vector<QMessageBox::Icon>({QMessageBox::Critical}));
  ExpectProgramAnswers();
}

TEST_F(ErrorBoundary, AFailingTimerIsShownAndTheWindowCarriesOn) {
  TErrorBoxes boxes;
  bool fired = false;
  QTimer::singleShot(0, [&] {
    fired = true;
    throw EConvertError("'abc' is not a valid integer value");
  });
  EXPECT_TRUE(WaitUntil([&] { return fired && !boxes.Texts.isEmpty(); }));
  ASSERT_EQ(boxes.Texts.size(), 1);
  EXPECT_EQ(boxes.Texts[0], "'abc' is not a valid integer value");
  ExpectProgramAnswers();
}

TEST_F(ErrorBoundary, AFailingPaintIsShownAndTheWindowCarriesOn) {
  TErrorBoxes boxes;
  TFailingPaint failing;
  failing.resize(50, 50);
  failing.show();
  EXPECT_TRUE(WaitUntil([&] { return !boxes.Texts.isEmpty(); }));
  ASSERT_EQ(boxes.Texts.size(), 1);
  EXPECT_EQ(boxes.Texts[0], "paint failed");
  failing.hide();
  ExpectProgramAnswers();
}

TEST_F(ErrorBoundary, FailuresWhileABoxIsOpenDoNotStackBoxes) {
  int boxesOpenAtOnce = 0;
  QStringList texts;
  bool laterFailuresQueued = false;
  int laterFailures = 0;
  bool answered = false;
  QTimer::singleShot(0, [] { throw EListError("first"); });
  // Runs inside the loop of whichever box is open.
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    boxesOpenAtOnce = std::max(boxesOpenAtOnce, TErrorBoxes::OpenBoxes());
    if (answered || TErrorBoxes::OpenBoxes() == 0) return;
    // These fail while the first box waits for its answer.
    if (!laterFailuresQueued) {
      laterFailuresQueued = true;
      QTimer::singleShot(0, [&] {
        ++laterFailures;
        throw EListError("second");
      });
      QTimer::singleShot(0, [&] {
        ++laterFailures;
        throw EListError("third");
      });
    }
    if (laterFailures < 2) return;
    answered = true;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(widget);
      if (!box || !box->isVisible()) continue;
      texts << box->text();
      box->button(QMessageBox::Ok)->click();
    }
  });
  watch.start(5);
  EXPECT_TRUE(WaitUntil([&] { return answered && TErrorBoxes::OpenBoxes() == 0; }));
  watch.stop();
  EXPECT_EQ(boxesOpenAtOnce, 1);
  EXPECT_EQ(texts, QStringList({"first"}));
  ExpectProgramAnswers();
}

struct TStartUpFailure {
  const char* Name;
  std::function<void()> Fail;
  const char* Shown;
};
void PrintTo(const TStartUpFailure& row, std::ostream* out) { *out << row.Name; }

class StartUpFailure : public ::testing::TestWithParam<TStartUpFailure> {};

// A failure while the main window is built: the program reports it and ends
// with a failure status instead of std::terminate.
TEST_P(StartUpFailure, IsShownWrittenToStandardErrorAndReported) {
  TErrorBoxes boxes;
  ::testing::internal::CaptureStderr();
  const bool started = StartUpGuarded(GetParam().Fail);
  const std::string written = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(started);
  EXPECT_EQ(boxes.Texts, QStringList({GetParam().Shown}));
  // Qt's offscreen platform may add notes of its own after the line.
  EXPECT_TRUE(written.starts_with(std::string("Visaro could not start: ") + GetParam().Shown + "\n")) << written;
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, StartUpFailure,
    ::testing::Values(
        TStartUpFailure{"ListIndex", [] { throw EListError("List index out of bounds (4)"); },
                        "List index out of bounds (4)"},
        TStartUpFailure{"Assertion",
                        [] {
                          TBusyCursor busy;
                          throw EAssertionFailed("Mother must be set!", "uNeatClasses");
                        },
                        "Mother must be set! (uNeatClasses)"},
        TStartUpFailure{"Unknown", [] { throw 42; }, "Unknown error"}));

TEST(StartUp, ABuildThatCompletesReportsSuccess) {
  std::unique_ptr<TfrmVisaro> window;
  EXPECT_TRUE(StartUpGuarded([&] { window = std::make_unique<TfrmVisaro>(); }));
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(frmVisaro, window.get());
}

}  // namespace
