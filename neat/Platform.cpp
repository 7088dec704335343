#include "uNEATPlatform.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {
TNEATPlatform NoPlatform;
TNEATPlatform* InstalledPlatform = &NoPlatform;
}  // namespace

TNEATPlatform& NEATPlatform() { return *InstalledPlatform; }

void InstallNEATPlatform(TNEATPlatform* platform) {
  InstalledPlatform = platform ? platform : &NoPlatform;
}

void LowerProcessPriorityToIdle() {
  // SCHED_IDLE needs no privilege to enter; where it is refused the lowest
  // nice value keeps the desktop responsive all the same.
  sched_param parameters{};
  if (sched_setscheduler(0, SCHED_IDLE, &parameters) != 0) setpriority(PRIO_PROCESS, 0, 19);
}
