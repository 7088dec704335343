// The renderer's worker threads under changing loads: thread counts from 1
// to more than there are blocks, small renders between large ones, so that
// workers are started while jobs come and go and most workers sit out the
// small jobs. Built with ThreadSanitizer (scripts/reliability-checks.sh
// tsan) these tests also show any unsynchronised hand-over of a job.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "uGenotypeText.h"
#include "uPatternRenderer.h"
#include "uPatternRendererThreads.h"
#include "uRandomImageGenotype.h"

namespace {

using render_detail::RunParallel;

// Below, at and above the 15 cores of the build machine, and far above the
// block rows of the small renders.
constexpr int ThreadCounts[] = {1, 2, 3, 4, 6, 9, 15, 24, 40};

// Every index runs exactly once, on a worker below the threads the job may
// use, and nothing runs after RunParallel has returned: the counters live
// on this frame and are checked, then dropped, at once.
TEST(RunParallelTest, EveryTaskOnceOnACountedWorkerAndNoneAfterTheReturn) {
  const int taskCounts[] = {1, 2, 3, 37, 2, 200, 1, 5};
  for (const int threadCount : ThreadCounts) {
    for (const int taskCount : taskCounts) {
      std::vector<std::atomic<int>> runs(static_cast<std::size_t>(taskCount));
      std::vector<std::atomic<int>> busyWorkers(static_cast<std::size_t>(threadCount));
      std::atomic<int> badWorker{-1};
      RunParallel(threadCount, taskCount, [&](int worker, int task) {
        if (worker < 0 || worker >= std::min(threadCount, taskCount)) {
          badWorker.store(worker);
          return;
        }
        // One thread per worker index at a time: the renderer keeps
        // per-worker state.
        if (busyWorkers[static_cast<std::size_t>(worker)].fetch_add(1) != 0)
          badWorker.store(worker);
        runs[static_cast<std::size_t>(task)].fetch_add(1);
        busyWorkers[static_cast<std::size_t>(worker)].fetch_sub(1);
      });
      const std::string where =
          std::to_string(threadCount) + " threads, " + std::to_string(taskCount) + " tasks";
      ASSERT_EQ(badWorker.load(), -1) << where;
      for (int task = 0; task < taskCount; ++task)
        ASSERT_EQ(runs[static_cast<std::size_t>(task)].load(), 1) << where << ", task " << task;
    }
  }
}

TEST(RunParallelTest, FirstErrorComesBackAfterEveryThreadHasStopped) {
  for (const int threadCount : ThreadCounts) {
    std::atomic<int> running{0};
    std::atomic<int> runningAtTheEnd{-1};
    try {
      RunParallel(threadCount, 64, [&](int, int task) {
        running.fetch_add(1);
        if (task == 5) {
          running.fetch_sub(1);
          throw std::runtime_error("task 5");
        }
        running.fetch_sub(1);
      });
      FAIL() << threadCount << " threads: no error";
    } catch (const std::runtime_error& error) {
      runningAtTheEnd.store(running.load());
      EXPECT_STREQ(error.what(), "task 5") << threadCount << " threads";
    }
    EXPECT_EQ(runningAtTheEnd.load(), 0) << threadCount << " threads";
  }
}

struct TRenderSize {
  int Width;
  int Height;
  int Step;
};

// Small and large in turn: 2 and 1 block rows between 96 and 120.
constexpr TRenderSize RenderSizes[] = {{6, 4, 2}, {160, 96, 1}, {5, 3, 3}, {90, 120, 1}};

TEST(RenderThreadsTest, EveryThreadCountGivesTheReferencePicture) {
  RegisterAllTransferFunctions();
  TTestPopulation population;
  population.ActivationIterations = 4;
  const TNoise noise(1024);
  const TRenderOptions options{true, true, true, false};
  TRandomNetworkShape shape;
  shape.InputCount = InputCountFor(options);
  shape.LinkCount = 30;
  auto genotype = RandomImageGenotype(population, 7, shape);

  std::vector<TPixelBuffer> references;
  for (const TRenderSize& size : RenderSizes) {
    references.emplace_back(size.Width, size.Height);
    RenderGenotypeReference(*genotype, references.back(), size.Step, noise, options);
  }
  for (const int threadCount : ThreadCounts) {
    SetRenderThreadCount(threadCount);
    for (std::size_t i = 0; i < std::size(RenderSizes); ++i) {
      const TRenderSize& size = RenderSizes[i];
      TPixelBuffer bitmap(size.Width, size.Height);
      RenderGenotype(*genotype, bitmap, size.Step, noise, options);
      EXPECT_TRUE(bitmap == references[i]) << threadCount << " threads, " << size.Width << "x"
                                           << size.Height << " step " << size.Step;
    }
  }
  SetRenderThreadCount(0);
}

}  // namespace
