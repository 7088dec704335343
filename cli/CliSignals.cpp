#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <mutex>
#include <thread>

#include "uCliSignals.h"
#include "uSafeFile.h"

namespace {

struct TSignalState {
  std::mutex Mutex;
  std::string StopLine;
  std::function<void()> InterruptRequest;
  bool InterruptRequested = false;
};

TSignalState& State() {
  // Never destroyed: a signal may come while the program ends.
  static auto* state = new TSignalState;
  return *state;
}

sigset_t StopSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals, signal);
  return signals;
}

[[noreturn]] void StopAt(int signal) {
  AbandonSavesInProgress();
  std::string line;
  {
    const std::lock_guard<std::mutex> lock(State().Mutex);
    line = State().StopLine;
  }
  // A progress line on a terminal is wiped first.
  if (isatty(STDERR_FILENO) == 1) line = "\r\x1b[K" + line;
  line += '\n';
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line.data(), line.size());
  ::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  _exit(128 + signal);
}

void WaitForSignals() {
  const sigset_t signals = StopSignals();
  for (;;) {
    int signal = 0;
    if (sigwait(&signals, &signal) != 0) continue;
    std::function<void()> request;
    {
      const std::lock_guard<std::mutex> lock(State().Mutex);
      if (signal == SIGINT && State().InterruptRequest && !State().InterruptRequested) {
        State().InterruptRequested = true;
        request = State().InterruptRequest;
      }
    }
    if (!request) StopAt(signal);
    request();
  }
}

}  // namespace

void StopPromptlyOnSignals(const std::string& command) {
  SetStopLine("visaro-cli " + command + ": stopped");
  const sigset_t signals = StopSignals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  try {
    std::thread(WaitForSignals).detach();
  } catch (const std::exception&) {
    // No thread to be had (no memory for its stack): the signals end the
    // program as they would without all this, a temporary file left for
    // the next save to clean up.
    pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
  }
}

void SetStopLine(const std::string& line) {
  const std::lock_guard<std::mutex> lock(State().Mutex);
  State().StopLine = line;
}

TInterruptRequest::TInterruptRequest(std::function<void()> request) {
  const std::lock_guard<std::mutex> lock(State().Mutex);
  State().InterruptRequest = std::move(request);
  State().InterruptRequested = false;
}

TInterruptRequest::~TInterruptRequest() {
  const std::lock_guard<std::mutex> lock(State().Mutex);
  State().InterruptRequest = nullptr;
}
