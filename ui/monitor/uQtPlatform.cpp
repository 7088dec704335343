/*
 * Carries out the engine's requests through Qt; a monitor created here comes back later by base
 * reference to be shown.
 */
#include "uQtPlatform.h"

#include <QCoreApplication>
#include <QWidget>

#include "fFitnessMonitor.h"
#include "uNeatClasses.h"

// Slots and close events run inside this call, so state may change before it returns.
void TQtPlatform::ProcessMessages() { QCoreApplication::processEvents(); }

void TQtPlatform::LowerPriorityToIdle() { LowerProcessPriorityToIdle(); }

TfrmFitnessMonitorBase* TQtPlatform::CreateFitnessMonitor(TNEATPopulation& population) {
  // The population owns the window through the component model.
  return new TfrmFitnessMonitor(&population);
}

void TQtPlatform::ShowFitnessMonitor(TfrmFitnessMonitorBase& monitor) {
  // QWidget and the monitor base are sibling bases, so this cross-cast needs the run-time type; a
  // non-widget gives null.
  auto* window = dynamic_cast<QWidget*>(&monitor);
  if (!window) return;
  if (OnShowFitnessMonitor)
    OnShowFitnessMonitor(*window);
  else
    window->show();
}
