// A persistent pool: the grid draws twelve small images in a row, and
// starting threads for each would cost more than some of the renders. After
// a job the threads spin for a moment before they sleep, so that the next
// render of such a row starts at once.
//
// How a job is handed over: Run publishes it under FMutex as one ticket,
// the job's generation and the number of helpers counted for it, packed in
// one atomic word, so a worker always reads the two together. Only workers
// 1 .. helpers of a generation take part in it, each exactly once (a worker
// remembers the last generation it saw, and a new worker starts from the
// current one), and each of them counts FBusyHelpers down once when it is
// done. Run returns only when that count is 0, so no helper can still use
// the caller's task; and no later job is published before then, so the
// task pointer and count a helper reads stay those of its ticket.
#include "uPatternRendererThreads.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace render_detail {

namespace {

constexpr auto SpinTime = std::chrono::microseconds(200);

// A ticket holds the helper count in its low bits; the rest is the
// generation, which cannot come round again in a program's lifetime.
constexpr int HelperBits = 16;
constexpr std::uint64_t HelperMask = (std::uint64_t{1} << HelperBits) - 1;
constexpr int MaxHelpers = static_cast<int>(HelperMask);

constexpr std::uint64_t Ticket(std::uint64_t generation, int helpers) {
  return (generation << HelperBits) | static_cast<std::uint64_t>(helpers);
}
constexpr std::uint64_t GenerationOf(std::uint64_t ticket) {
  return ticket >> HelperBits;
}
constexpr int HelpersOf(std::uint64_t ticket) {
  return static_cast<int>(ticket & HelperMask);
}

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
    const int helpers = std::clamp(std::min(threadCount, taskCount) - 1, 0, MaxHelpers);
    // Only Run changes the ticket, and FRunMutex keeps Runs apart: a new
    // worker starts from the generation before this job, so this job is the
    // first it can take part in.
    const std::uint64_t generation = GenerationOf(FTicket.load(std::memory_order_relaxed));
    while (static_cast<int>(FThreads.size()) < helpers) {
      const int worker = static_cast<int>(FThreads.size()) + 1;
      FThreads.emplace_back([this, worker, generation] { WorkerLoop(worker, generation); });
    }
    {
      std::lock_guard lock(FMutex);
      FTask = &task;
      FTaskCount = taskCount;
      FError = nullptr;
      FNextTask.store(0, std::memory_order_relaxed);
      FBusyHelpers.store(helpers, std::memory_order_relaxed);
      FTicket.store(Ticket(generation + 1, helpers), std::memory_order_release);
    }
    FWake.notify_all();
    Work(0, task, taskCount);
    if (!SpinUntil([this] { return FBusyHelpers.load(std::memory_order_acquire) == 0; })) {
      std::unique_lock lock(FMutex);
      FDone.wait(lock, [this] { return FBusyHelpers.load(std::memory_order_acquire) == 0; });
    }
    std::exception_ptr error;
    {
      std::lock_guard lock(FMutex);
      FTask = nullptr;
      error = std::exchange(FError, nullptr);
    }
    if (error) std::rethrow_exception(error);
  }

 private:
  // Serialises renders from several threads.
  std::mutex FRunMutex;
  // Guards the job's fields while Run writes them, FError, and the sleeps.
  std::mutex FMutex;
  std::condition_variable FWake;
  std::condition_variable FDone;
  std::vector<std::thread> FThreads;
  // The job. Written under FMutex before its ticket is stored; a counted
  // helper reads them after it has loaded that ticket.
  const std::function<void(int, int)>* FTask = nullptr;
  int FTaskCount = 0;
  std::exception_ptr FError;
  std::atomic<int> FNextTask{0};
  std::atomic<int> FBusyHelpers{0};
  std::atomic<std::uint64_t> FTicket{0};
  std::atomic<bool> FStopping{false};

  void Work(int worker, const std::function<void(int, int)>& task, int taskCount) {
    try {
      for (int index = FNextTask.fetch_add(1); index < taskCount; index = FNextTask.fetch_add(1))
        task(worker, index);
    } catch (...) {
      std::lock_guard lock(FMutex);
      if (!FError) FError = std::current_exception();
      // The other threads stop at their next task.
      FNextTask.store(taskCount);
    }
  }

  void WorkerLoop(int worker, std::uint64_t seenGeneration) {
    for (;;) {
      std::uint64_t ticket = 0;
      auto jobOrStop = [&] {
        ticket = FTicket.load(std::memory_order_acquire);
        return FStopping.load() || GenerationOf(ticket) != seenGeneration;
      };
      if (!SpinUntil(jobOrStop)) {
        std::unique_lock lock(FMutex);
        FWake.wait(lock, jobOrStop);
      }
      if (FStopping.load()) return;
      seenGeneration = GenerationOf(ticket);
      // A worker not counted for this job must not touch it: Run does not
      // wait for it.
      if (worker > HelpersOf(ticket)) continue;
      Work(worker, *FTask, FTaskCount);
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
