// The engine's services on Qt: pending events run through Qt's event
// processing, and the fitness monitor is a window of its own.
#pragma once

#include <functional>

#include "uNEATPlatform.h"

class QWidget;

class TQtPlatform : public TNEATPlatform {
 public:
  void ProcessMessages() override;
  // True from BeginTerminating on: the engine then unwinds whatever it is
  // doing with EAbort instead of carrying on while the window goes away.
  bool Terminating() override { return FTerminating; }
  void LowerPriorityToIdle() override;
  TfrmFitnessMonitorBase* CreateFitnessMonitor(TNEATPopulation& population) override;
  void ShowFitnessMonitor(TfrmFitnessMonitorBase& monitor) override;

  // The main window is closing.
  void BeginTerminating() { FTerminating = true; }

  // Shows the monitor when the population asks; without it the monitor is
  // simply shown. The main window places it beside itself.
  std::function<void(QWidget& monitor)> OnShowFitnessMonitor;

 private:
  bool FTerminating = false;
};
