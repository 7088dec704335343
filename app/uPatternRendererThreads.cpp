// A persistent pool: the grid draws twelve small images in a row, and
// starting threads for each would cost more than some of the renders.
#include "uPatternRendererThreads.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace render_detail {

namespace {

// The thread that calls Run works too, as worker 0, and pool threads are numbered from 1. Workers
// take task indices from a shared atomic counter, so a slow task holds up only its own worker.
class TRenderThreadPool {
 public:
  TRenderThreadPool() = default;
  TRenderThreadPool(const TRenderThreadPool&) = delete;
  TRenderThreadPool& operator=(const TRenderThreadPool&) = delete;

  ~TRenderThreadPool() {
    {
      std::lock_guard lock(FMutex);
      // Set under the mutex, so a worker about to wait cannot miss it.
      FStopping = true;
    }
    FWake.notify_all();
    for (std::thread& thread : FThreads) thread.join();
  }

  void Run(int threadCount, int taskCount, const std::function<void(int, int)>& task) {
    // One job at a time, since the job's fields are shared. A task must not start a pooled run
    // itself: it would wait for its own job to end.
    std::lock_guard runLock(FRunMutex);
    // The caller counts as one worker: 8 threads and 3 tasks need 2 helpers.
    const int helpers = std::max(0, std::min(threadCount, taskCount) - 1);
    {
      std::unique_lock lock(FMutex);
      while (static_cast<int>(FThreads.size()) < helpers) {
        const int worker = static_cast<int>(FThreads.size()) + 1;
        FThreads.emplace_back([this, worker] { WorkerLoop(worker); });
      }
      // Only a pointer is kept; it stays valid because Run does not return before every helper is
      // done, even after an error.
      FTask = &task;
      FTaskCount = taskCount;
      FNextTask.store(0);
      FHelpers = helpers;
      FBusyHelpers = helpers;
      FError = nullptr;
      ++FGeneration;
    }
    if (helpers > 0) FWake.notify_all();
    Work(0);
    std::unique_lock lock(FMutex);
    FDone.wait(lock, [this] { return FBusyHelpers == 0; });
    FTask = nullptr;
    if (FError) std::rethrow_exception(FError);
  }

 private:
  std::mutex FRunMutex;
  std::mutex FMutex;
  std::condition_variable FWake;
  std::condition_variable FDone;
  std::vector<std::thread> FThreads;
  const std::function<void(int, int)>* FTask = nullptr;
  int FTaskCount = 0;
  std::atomic<int> FNextTask{0};
  int FHelpers = 0;
  int FBusyHelpers = 0;
  std::uint64_t FGeneration = 0;
  bool FStopping = false;
  std::exception_ptr FError;

  // An exception must not leave a pool thread, so the first one is kept here and Run throws it
  // again in the caller.
  void Work(int worker) {
    try {
      for (int index = FNextTask.fetch_add(1); index < FTaskCount; index = FNextTask.fetch_add(1))
        (*FTask)(worker, index);
    } catch (...) {
      std::lock_guard lock(FMutex);
      if (!FError) FError = std::current_exception();
      // The other threads stop at their next task.
      FNextTask.store(FTaskCount);
    }
  }

  void WorkerLoop(int worker) {
    std::uint64_t seen = 0;
    for (;;) {
      {
        std::unique_lock lock(FMutex);
        FWake.wait(lock, [&] { return FStopping || FGeneration != seen; });
        if (FStopping) return;
        seen = FGeneration;
        // Surplus threads go back to waiting without touching FBusyHelpers, which counts this
        // job's helpers only.
        if (worker > FHelpers) continue;
      }
      Work(worker);
      {
        std::lock_guard lock(FMutex);
        --FBusyHelpers;
      }
      FDone.notify_one();
    }
  }
};

TRenderThreadPool& Pool() {
  static TRenderThreadPool pool;
  return pool;
}

}  // namespace

// A single thread or task runs in the caller, in index order and without the pool; an exception
// then ends the loop at once.
void RunParallel(int threadCount, int taskCount, const std::function<void(int, int)>& task) {
  if (taskCount <= 0) return;
  if (threadCount <= 1 || taskCount == 1) {
    for (int index = 0; index < taskCount; ++index) task(0, index);
    return;
  }
  Pool().Run(threadCount, taskCount, task);
}

}  // namespace render_detail
