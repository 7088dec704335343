// One application for all the tests of a window test executable, headless
// unless a platform is asked for.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "uGuard.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The file dialog keeps its last folder in the user's settings; the tests'
  // dialogs keep theirs to themselves.
  const QTemporaryDir configFolder;
  qputenv("XDG_CONFIG_HOME", configFolder.path().toLocal8Bit());
  TVisaroApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
