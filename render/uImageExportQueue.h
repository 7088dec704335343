// Exports one after the other on a thread of their own, so that a window
// can queue several and go on: each job carries its own copy of the
// genotype, and the callbacks tell how far the current one is and how each
// ended. The callbacks run on the export thread, except for a waiting job
// that is cancelled: its end is told on the thread that cancelled it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "uImageExport.h"

struct TExportJob {
  std::unique_ptr<TGenotype> Genotype;
  // Must outlive the queue.
  const TNoise* Noise = nullptr;
  TRenderOptions Options;
  TImageExportSettings Settings;
  std::string FileName;
  // Given by the queue: 1 for the first job, then counting up.
  int Id = 0;
};

// A job that waits its turn, as a list of the queue shows it.
struct TWaitingExport {
  int Id = 0;
  std::string FileName;
  TImageExportSettings Settings;
};

struct TExportStatus {
  int Id = 0;
  std::string FileName;
  double Fraction = 0;
  // Estimated from the time so far; negative until there is a first band.
  double SecondsLeft = -1;
  // Jobs queued behind this one.
  int Waiting = 0;
};

enum class TExportEnd { eeWritten, eeCancelled, eeFailed };

class TImageExportQueue {
 public:
  using TProgress = std::function<void(const TExportStatus& status)>;
  using TDone =
      std::function<void(const std::string& fileName, TExportEnd end, const std::string& error)>;

  TImageExportQueue(TProgress progress, TDone done);
  // Cancels the running job, drops the waiting ones and waits for the thread.
  ~TImageExportQueue();
  TImageExportQueue(const TImageExportQueue&) = delete;
  TImageExportQueue& operator=(const TImageExportQueue&) = delete;

  // Returns the job's id.
  int Add(TExportJob job);
  // Stops the running job; the next one starts.
  void CancelCurrent();
  // Stops the job if it runs, or takes it from the queue if it waits; a job
  // that already ended is left alone.
  void Cancel(int id);
  // Stops the running job and empties the queue.
  void CancelAll();
  // Running and waiting jobs.
  int Pending() const;
  // The waiting jobs, in the order they will run.
  std::vector<TWaitingExport> Waiting() const;

 private:
  TProgress FProgress;
  TDone FDone;
  mutable std::mutex FMutex;
  std::condition_variable FWake;
  std::deque<TExportJob> FJobs;
  int FLastId = 0;
  int FRunningId = 0;
  bool FRunning = false;
  bool FStopping = false;
  std::atomic<bool> FCancel{false};
  std::thread FThread;

  void Work();
  void Run(TExportJob& job);
};
