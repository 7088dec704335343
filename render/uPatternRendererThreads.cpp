// A persistent pool: the grid draws twelve small images in a row, and
// starting threads for each would cost more than some of the renders. After
// a job the threads spin for a moment before they sleep, so that the next
// render of such a row starts at once.
#include "uPatternRendererThreads.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace render_detail {

namespace {

constexpr auto SpinTime = std::chrono::microseconds(200);

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

// Spins until Done() or SpinTime has passed; returns Done().
template <class TCondition>
bool SpinUntil(TCondition done) {
  const auto deadline = std::chrono::steady_clock::now() + SpinTime;
  for (int round = 0;; ++round) {
    if (done()) return true;
    if (round % 64 == 63 && std::chrono::steady_clock::now() > deadline) return done();
    CpuRelax();
  }
}

class TRenderThreadPool {
 public:
  TRenderThreadPool() = default;
  TRenderThreadPool(const TRenderThreadPool&) = delete;
  TRenderThreadPool& operator=(const TRenderThreadPool&) = delete;

  ~TRenderThreadPool() {
    {
      std::lock_guard lock(FMutex);
      FStopping.store(true);
    }
    FWake.notify_all();
    for (std::thread& thread : FThreads) thread.join();
  }

  void Run(int threadCount, int taskCount, const std::function<void(int, int)>& task) {
    std::lock_guard runLock(FRunMutex);
    const int helpers = std::max(0, std::min(threadCount, taskCount) - 1);
    while (static_cast<int>(FThreads.size()) < helpers) {
      const int worker = static_cast<int>(FThreads.size()) + 1;
      FThreads.emplace_back([this, worker] { WorkerLoop(worker); });
    }
    FTask = &task;
    FTaskCount = taskCount;
    FNextTask.store(0);
    FHelpers = helpers;
    FBusyHelpers.store(helpers);
    FError = nullptr;
    {
      std::lock_guard lock(FMutex);
      FGeneration.fetch_add(1, std::memory_order_release);
    }
    FWake.notify_all();
    Work(0);
    if (!SpinUntil([this] { return FBusyHelpers.load(std::memory_order_acquire) == 0; })) {
      std::unique_lock lock(FMutex);
      FDone.wait(lock, [this] { return FBusyHelpers.load(std::memory_order_acquire) == 0; });
    }
    FTask = nullptr;
    if (FError) std::rethrow_exception(FError);
  }

 private:
  // Serialises renders from several threads.
  std::mutex FRunMutex;
  std::mutex FMutex;
  std::condition_variable FWake;
  std::condition_variable FDone;
  std::vector<std::thread> FThreads;
  // The job; written before FGeneration changes, read after.
  const std::function<void(int, int)>* FTask = nullptr;
  int FTaskCount = 0;
  int FHelpers = 0;
  std::atomic<int> FNextTask{0};
  std::atomic<int> FBusyHelpers{0};
  std::atomic<std::uint64_t> FGeneration{0};
  std::atomic<bool> FStopping{false};
  std::exception_ptr FError;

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
      auto jobOrStop = [&] {
        return FStopping.load() || FGeneration.load(std::memory_order_acquire) != seen;
      };
      if (!SpinUntil(jobOrStop)) {
        std::unique_lock lock(FMutex);
        FWake.wait(lock, jobOrStop);
      }
      if (FStopping.load()) return;
      seen = FGeneration.load(std::memory_order_acquire);
      if (worker > FHelpers) continue;
      Work(worker);
      if (FBusyHelpers.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        std::lock_guard lock(FMutex);
        FDone.notify_one();
      }
    }
  }
};

TRenderThreadPool& Pool() {
  static TRenderThreadPool pool;
  return pool;
}

}  // namespace

void RunParallel(int threadCount, int taskCount, const std::function<void(int, int)>& task) {
  if (taskCount <= 0) return;
  if (threadCount <= 1 || taskCount == 1) {
    for (int index = 0; index < taskCount; ++index) task(0, index);
    return;
  }
  Pool().Run(threadCount, taskCount, task);
}

}  // namespace render_detail
