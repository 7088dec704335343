// The main window and the program's other windows: the fitness monitor
// beside it, the Exports window, and quitting while exports run.
#include <QScreen>

#include "fExports.h"
#include "fFitnessMonitor.h"
#include "fVisaro.h"
#include "uAnchors.h"
#include "uSettings.h"

namespace {
// Between the main window's frame and the monitor's.
constexpr int MonitorGap = 8;
}  // namespace

void TfrmVisaro::ShowMonitorBeside(QWidget& monitor) {
  // Closed by the user in the last session: Ctrl+M brings it back.
  if (!ReadSetting(monitor, TfrmFitnessMonitor::ShownSetting, true).toBool()) return;
  const QRect mainFrame = frameGeometry();
  // A place the user gave it that leaves the main window clear stays.
  if (!WindowPlaceRemembered(monitor) || monitor.frameGeometry().intersects(mainFrame)) {
    const QRect screen = this->screen()->availableGeometry();
    const TBesidePlace place =
        PlaceBeside(mainFrame, monitor.frameGeometry().size(), screen, MonitorGap);
    if (!isMaximized() && !isFullScreen()) move(place.MainWindow);
    monitor.move(place.Window);
  }
  // Shown before this window, which the window manager then puts above it:
  // where the two overlap, the monitor stays below.
  monitor.show();
}

void TfrmVisaro::ExportsWindow1Click() {
  TfrmExports::Instance().ShowWindow();
}

bool TfrmVisaro::AgreeToQuit() {
  if (TfrmExports::Running() == 0) return true;
  TfrmExports& exports = TfrmExports::Instance();
  switch (exports.AskToQuit(this)) {
    case TQuitChoice::qcCancelExports:
      exports.CancelAll();
      return true;
    case TQuitChoice::qcWait:
      exports.QuitWhenDone([this] {
        FQuitAgreed = true;
        close();
      });
      return false;
    case TQuitChoice::qcStay:
      break;
  }
  return false;
}
