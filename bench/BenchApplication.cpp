/*
 * Creates the QApplication unless one exists, offscreen when no display or platform is set, with
 * static arguments because Qt keeps referring to them.
 */
#include <QApplication>

#include "uBenchApplication.h"

void EnsureApplication() {
  if (QApplication::instance() != nullptr) return;
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
      qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "visaro-bench";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}
