#include <QApplication>
#include <QTemporaryDir>

#include "uBenchApplication.h"
#include "uSettings.h"

void EnsureApplication() {
  if (QApplication::instance() != nullptr) return;
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
      qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  // The windows measured start as on a first run, and leave the user's
  // settings alone.
  static const QTemporaryDir settingsFolder;
  UseSettingsFile(settingsFolder.filePath("Visaro.conf"));
  static int argc = 1;
  static char name[] = "visaro-bench";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}
