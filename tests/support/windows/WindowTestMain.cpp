// One application for all the tests of a window test executable, headless
// unless a platform is asked for.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <vector>

#include "uGuard.h"
#include "uGuiTestSupport.h"
#include "uSettings.h"
#include "uWaitLimit.h"

namespace {
// Every test starts with nothing remembered, as a first run of the program
// does, whatever the tests before it left behind.
class TForgetSettingsBeforeEachTest : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo& /*test*/) override { ClearSettings(); }
};

// A message box that no test answers would hang its test until the suite's
// own timeout: one still open after the wait limit fails the test and is
// closed.
class TUnansweredBoxes {
 public:
  TUnansweredBoxes() {
    QObject::connect(&FPoller, &QTimer::timeout, [this] { Poll(); });
    FPoller.start(1000);
  }

 private:
  struct TOpenBox {
    QPointer<QMessageBox> Box;
    QDeadlineTimer Limit;
  };
  QTimer FPoller;
  std::vector<TOpenBox> FOpen;

  void Poll() {
    std::erase_if(FOpen, [](const TOpenBox& open) { return !open.Box || !open.Box->isVisible(); });
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(widget);
      if (!box || !box->isVisible()) continue;
      const auto known = std::find_if(FOpen.begin(), FOpen.end(),
                                      [box](const TOpenBox& open) { return open.Box == box; });
      if (known == FOpen.end()) {
        FOpen.push_back({box, QDeadlineTimer(WaitLimitMilliseconds)});
      } else if (known->Limit.hasExpired()) {
        ADD_FAILURE() << "a message box stayed unanswered: " << box->text().toStdString();
        box->done(QMessageBox::Cancel);
      }
    }
  }
};

// A test's answers for dialogs that never came end with it.
class TModalAnswersEnd : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo& /*test*/) override { StopModalAnswers(); }
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The file dialog keeps its last folder in the user's settings, and the
  // program keeps its own; the tests keep theirs to themselves.
  const QTemporaryDir configFolder;
  qputenv("XDG_CONFIG_HOME", configFolder.path().toLocal8Bit());
  UseSettingsFile(configFolder.filePath("Visaro.conf"));
  TVisaroApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new TForgetSettingsBeforeEachTest);
  ::testing::UnitTest::GetInstance()->listeners().Append(new TModalAnswersEnd);
  const TUnansweredBoxes unansweredBoxes;
  return RUN_ALL_TESTS();
}
