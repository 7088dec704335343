// The History window over a session of 1,000 generations: opening it lays
// the tree out and draws the thumbnails in view, no more; it should take
// well under a second.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "fHistory.h"
#include "fVisaro.h"
#include "uBenchApplication.h"
#include "uNEATRandom.h"

namespace {

constexpr int SessionGenerations = 1000;

void BM_OpenHistoryWindowAtAThousandGenerations(benchmark::State& state) {
  EnsureApplication();
  TfrmVisaro window;
  RandomGenerator.SetSeed(1234);
  window.Restart(true);
  while (window.Model().History().Count() < SessionGenerations) {
    window.Model().AddClick(window.Model().History().Count() % window.Model().ImageCount());
    window.Model().NewGeneration();
  }
  int renders = 0;
  for (auto _ : state) {
    TfrmHistory history(&window, window.Model(), [](int) {});
    history.show();
    QApplication::processEvents();
    // Paints what the window shows, as its first expose does.
    benchmark::DoNotOptimize(history.grab());
    renders = history.ThumbnailRenders();
  }
  state.counters["thumbnails"] = renders;
}
BENCHMARK(BM_OpenHistoryWindowAtAThousandGenerations)->Unit(benchmark::kMillisecond)->UseRealTime();

// Laying out the tree alone, which every change of the tree redoes.
void BM_LayOutAThousandGenerations(benchmark::State& state) {
  TGenerationTree tree;
  int node = tree.AddRoot({});
  for (int generation = 1; generation < SessionGenerations; ++generation)
    node = tree.AddChild(generation % 50 == 0 ? node / 2 : node, {});
  for (auto _ : state) benchmark::DoNotOptimize(LayOutHistory(tree));
}
BENCHMARK(BM_LayOutAThousandGenerations)->Unit(benchmark::kMicrosecond);

}  // namespace
