// Unattended evolutionary runs.
#include "uNEATPlatform.h"
#include "uNeatClasses.h"

void TNEATPopulation::StopRun() {
  Stopped = true;
  Running = false;
  if (UseFitnessMonitor && FitnessMonitor) FitnessMonitor->SetRunning(false);
  if (OnAfterRunStopped) OnAfterRunStopped(this);
}
