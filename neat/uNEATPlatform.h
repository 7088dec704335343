// Services the engine needs from the program that hosts it. The host installs
// an implementation at start-up; without one every service does nothing.
#pragma once

class TNEATPopulation;
class TfrmFitnessMonitorBase;

class TNEATPlatform {
 public:
  virtual ~TNEATPlatform() = default;

  // Lets the user interface handle what is waiting (input, repaints, timers).
  virtual void ProcessMessages() {}
  // True once the application is shutting down.
  virtual bool Terminating() { return false; }
  // Lowers the process's and the calling thread's scheduling priority to idle.
  virtual void LowerPriorityToIdle() {}
  // Creates the fitness monitor window, owned by Population (through the
  // component model); none when the host has no window to offer.
  virtual TfrmFitnessMonitorBase* CreateFitnessMonitor(TNEATPopulation& /*population*/) { return nullptr; }
  // Shows a monitor window the host created.
  virtual void ShowFitnessMonitor(TfrmFitnessMonitorBase& /*monitor*/) {}
};

// The installed platform, or a do-nothing one.
TNEATPlatform& NEATPlatform();
// Installs Platform (not owned; none restores the do-nothing one).
void InstallNEATPlatform(TNEATPlatform* platform);

// Installs Platform for the life of a scope; leaving it, also by an exception,
// restores the do-nothing platform, so no later caller reaches a dead one.
class TInstalledPlatform {
 public:
  explicit TInstalledPlatform(TNEATPlatform& platform) { InstallNEATPlatform(&platform); }
  ~TInstalledPlatform() { InstallNEATPlatform(nullptr); }
  TInstalledPlatform(const TInstalledPlatform&) = delete;
  TInstalledPlatform& operator=(const TInstalledPlatform&) = delete;
};

// Lowers the process and the calling thread to the idle scheduling class on
// Linux, without needing privileges. Hosts call it from LowerPriorityToIdle.
void LowerProcessPriorityToIdle();
