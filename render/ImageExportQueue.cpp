/*
 * Runs image exports one at a time, in the order added, on a single worker thread. Add queues a
 * job and wakes Work, which hands it to Run; both callbacks are called on that worker thread.
 * FMutex guards the job list and the running flag.
 */
#include <chrono>

#include "uImageExportQueue.h"

TImageExportQueue::TImageExportQueue(TProgress progress, TDone done)
    : FProgress(std::move(progress)), FDone(std::move(done)), FThread([this] { Work(); }) {}

TImageExportQueue::~TImageExportQueue() {
  {
    std::lock_guard lock(FMutex);
    FStopping = true;
    FJobs.clear();
    // Work clears this flag only after seeing FStopping false under the same lock, so the request
    // cannot be lost.
    FCancel = true;
  }
  FWake.notify_all();
  FThread.join();
}

void TImageExportQueue::Add(TExportJob job) {
  {
    std::lock_guard lock(FMutex);
    FJobs.push_back(std::move(job));
  }
  FWake.notify_all();
}

void TImageExportQueue::CancelCurrent() {
  FCancel = true;
}

int TImageExportQueue::Pending() const {
  std::lock_guard lock(FMutex);
  return static_cast<int>(FJobs.size()) + (FRunning ? 1 : 0);
}

void TImageExportQueue::Work() {
  for (;;) {
    TExportJob job;
    {
      std::unique_lock lock(FMutex);
      FWake.wait(lock, [this] { return FStopping || !FJobs.empty(); });
      if (FStopping) return;
      job = std::move(FJobs.front());
      FJobs.pop_front();
      FRunning = true;
      // A cancel made while no job runs does not carry over to this one.
      FCancel = false;
    }
    Run(job);
    std::lock_guard lock(FMutex);
    // FDone has already returned, so Pending called from it still counts this job.
    FRunning = false;
  }
}

void TImageExportQueue::Run(TExportJob& job) {
  using namespace std::chrono;
  const auto start = steady_clock::now();
  auto progress = [&](double fraction) {
    TExportStatus status;
    status.FileName = job.FileName;
    status.Fraction = fraction;
    const double seconds = duration<double>(steady_clock::now() - start).count();
    // For example, 10 seconds spent at 0.25 give 10 * 0.75 / 0.25 = 30 seconds left.
    if (fraction > 0) status.SecondsLeft = seconds * (1 - fraction) / fraction;
    {
      // Released before FProgress runs, so the callback can call Pending or Add without deadlock.
      std::lock_guard lock(FMutex);
      status.Waiting = static_cast<int>(FJobs.size());
    }
    if (FProgress) FProgress(status);
  };
  progress(0);
  try {
    ExportImage(*job.Genotype, *job.Noise, job.Options, job.Settings, job.FileName, progress,
                &FCancel);
    if (FDone) FDone(job.FileName, TExportEnd::eeWritten, {});
  } catch (const EImageExportCancelled& error) {
    if (FDone) FDone(job.FileName, TExportEnd::eeCancelled, error.what());
  } catch (const std::exception& error) {
    if (FDone) FDone(job.FileName, TExportEnd::eeFailed, error.what());
  }
}
