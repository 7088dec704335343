/*
 * Collects functions under a mutex and runs them in batches from a timer, each through Guarded, so
 * that one that throws does not hold back the rest.
 */
#include "uUiInbox.h"

#include "uGuard.h"

TUiInbox::TUiInbox(QObject* owner) : QObject(owner) {
  FTimer.setInterval(IntervalMs);
  connect(&FTimer, &QTimer::timeout, this, [this] {
    RunPosted();
    // Work posted after the turn and before Idle turned true waits for the
    // next turn.
    if (FIdle && FIdle() && NothingPosted()) FTimer.stop();
  });
}

void TUiInbox::Post(std::function<void()> work) {
  const std::lock_guard lock(FMutex);
  FPosted.push_back(std::move(work));
}

void TUiInbox::Start(std::function<bool()> idle) {
  FIdle = std::move(idle);
  FTimer.start();
}

void TUiInbox::RunPosted() {
  std::vector<std::function<void()>> posted;
  {
    const std::lock_guard lock(FMutex);
    // Swapped out so that the lock is free while the work runs: the work may itself call Post.
    posted.swap(FPosted);
  }
  for (const std::function<void()>& work : posted) Guarded(work);
}

bool TUiInbox::NothingPosted() {
  const std::lock_guard lock(FMutex);
  return FPosted.empty();
}
