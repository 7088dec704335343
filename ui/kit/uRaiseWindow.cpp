#include "uRaiseWindow.h"

#include <QWidget>

void RaiseWindow(QWidget& window) {
  // show() alone leaves a minimised window where it is, on the task bar.
  if (window.isMinimized()) window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
  window.show();
  window.raise();
  window.activateWindow();
}
