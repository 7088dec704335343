// One application for all the tests of a window test executable, headless
// unless a platform is asked for.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "uGuard.h"
#include "uSettings.h"

namespace {
// Every test starts with nothing remembered, as a first run of the program
// does, whatever the tests before it left behind.
class TForgetSettingsBeforeEachTest : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo& /*test*/) override { ClearSettings(); }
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
  return RUN_ALL_TESTS();
}
