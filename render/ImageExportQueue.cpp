/*
 * Runs exports one at a time on a single worker thread. Add appends a job to FJobs and wakes Work,
 * which takes the front job, marks it as running and passes it to Run. FMutex guards the job list
 * and the running state, and it is released before FProgress or FDone is called, so a callback may
 * call Add or Pending without deadlock. FDone comes from the worker for a job that ran, but from
 * the cancelling thread for one still waiting.
 */
#include <algorithm>
#include <chrono>

#include "uImageExportQueue.h"

TImageExportQueue::TImageExportQueue(TProgress progress, TDone done)
    : FProgress(std::move(progress)), FDone(std::move(done)), FThread([this] { Work(); }) {}

TImageExportQueue::~TImageExportQueue() {
  {
    std::lock_guard lock(FMutex);
    FStopping = true;
    FJobs.clear();
    FCancel = true;
  }
  FWake.notify_all();
  // The worker uses the members until Work returns, so they must outlive this join.
  FThread.join();
}

int TImageExportQueue::Add(TExportJob job) {
  int id = 0;
  {
    std::lock_guard lock(FMutex);
    // The id is kept in a local because the job is moved away on the next line.
    id = job.Id = ++FLastId;
    FJobs.push_back(std::move(job));
  }
  FWake.notify_all();
  return id;
}

void TImageExportQueue::CancelCurrent() {
  FCancel = true;
}

void TImageExportQueue::Cancel(int id) {
  std::string cancelled;
  {
    std::lock_guard lock(FMutex);
    // Under the lock: the running job cannot change between the test and
    // the flag, so a click on one job never stops the next.
    if (FRunning && FRunningId == id) {
      FCancel = true;
      return;
    }
    const auto waiting = std::find_if(FJobs.begin(), FJobs.end(),
                                      [id](const TExportJob& job) { return job.Id == id; });
    if (waiting == FJobs.end()) return;
    cancelled = waiting->FileName;
    FJobs.erase(waiting);
  }
  if (FDone) FDone(cancelled, TExportEnd::eeCancelled, EImageExportCancelled().what());
}

void TImageExportQueue::CancelAll() {
  // The jobs are swapped out so that FDone can be called for them after the lock is released.
  std::deque<TExportJob> dropped;
  {
    std::lock_guard lock(FMutex);
    dropped.swap(FJobs);
    FCancel = true;
  }
  for (const TExportJob& job : dropped)
    if (FDone) FDone(job.FileName, TExportEnd::eeCancelled, EImageExportCancelled().what());
}

int TImageExportQueue::Pending() const {
  std::lock_guard lock(FMutex);
  return static_cast<int>(FJobs.size()) + (FRunning ? 1 : 0);
}

std::vector<TWaitingExport> TImageExportQueue::Waiting() const {
  std::lock_guard lock(FMutex);
  std::vector<TWaitingExport> waiting;
  for (const TExportJob& job : FJobs) waiting.push_back({job.Id, job.FileName, job.Settings});
  return waiting;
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
      FRunningId = job.Id;
      // Clears a cancel left over from the previous job or set while the queue was idle.
      FCancel = false;
    }
    Run(job);
    std::lock_guard lock(FMutex);
    // Reset after Run returns, so Pending still counts the job during its own FDone.
    FRunning = false;
  }
}

void TImageExportQueue::Run(TExportJob& job) {
  using namespace std::chrono;
  const auto start = steady_clock::now();
  auto progress = [&](double fraction) {
    TExportStatus status;
    status.Id = job.Id;
    status.FileName = job.FileName;
    status.Fraction = fraction;
    const double seconds = duration<double>(steady_clock::now() - start).count();
    // 30 seconds at a fraction of 0.25 give 30 * 0.75 / 0.25 = 90 seconds left; zero would divide
    // by zero.
    if (fraction > 0) status.SecondsLeft = seconds * (1 - fraction) / fraction;
    {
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
