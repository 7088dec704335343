// The whole recorded history in the tree: laying out 1,000 and 10,000
// generations, taking 10,000 earlier generations from the file at start-up
// (one query, no genotypes), and opening the History window over them,
// whose visible thumbnails read their grids back from the file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <filesystem>

#include "fHistory.h"
#include "fVisaro.h"
#include "uBenchApplication.h"
#include "uHistoryDatabase.h"
#include "uHistoryLayout.h"
#include "uNEATRandom.h"
#include "uTransferFunctionClasses.h"

namespace {

constexpr int EarlierGenerations = 10000;

TGenerationTree ChainWithBranches(int generations) {
  TGenerationTree tree;
  int node = tree.AddRoot({});
  for (int generation = 1; generation < generations; ++generation)
    node = tree.AddChild(generation % 50 == 0 ? node / 2 : node, {});
  return tree;
}

void BM_LayOutGenerations(benchmark::State& state) {
  const TGenerationTree tree = ChainWithBranches(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(LayOutHistory(tree));
}
BENCHMARK(BM_LayOutGenerations)
    ->ArgName("generations")
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);

// A file of 10,000 generations in one session, a branch every 50: a few
// grids bred for real, stored over and over, which costs what storing them
// costs but not the breeding. Made once per run of the benchmarks.
// The folder goes when the benchmarks end.
struct TBenchFolder {
  std::filesystem::path Path = std::filesystem::temp_directory_path() /
                               ("visaro-bench-sessions-" + std::to_string(getpid()));
  TBenchFolder() { std::filesystem::create_directories(Path); }
  ~TBenchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(Path, ignored);
  }
};

const std::string& EarlierHistoryFile() {
  static const TBenchFolder folder;
  static const std::string file = [] {
    const std::string name = (folder.Path / "earlier.sqlite").string();
    std::filesystem::remove(name);
    RegisterAllTransferFunctions();
    RandomGenerator.SetSeed(8);
    TImageEvolutionModel model;
    model.Restart(12);
    for (int generation = 0; generation < 20; ++generation) {
      model.AddClick(generation % 12);
      model.NewGeneration();
    }
    THistoryDatabase database(name);
    const std::int64_t session = database.StartSession();
    std::vector<std::int64_t> ids;
    const TGenerationTree& tree = model.History();
    for (int generation = 0; generation < EarlierGenerations; ++generation) {
      const std::int64_t parent = ids.empty()            ? 0
                                  : generation % 50 == 0 ? ids[ids.size() / 2]
                                                         : ids.back();
      ids.push_back(
          database.AddGeneration(session, parent, tree.Record(generation % tree.Count())));
    }
    return name;
  }();
  return file;
}

void BM_LoadTenThousandEarlierGenerations(benchmark::State& state) {
  const std::string& file = EarlierHistoryFile();
  for (auto _ : state) {
    TImageEvolutionModel model;
    THistoryRecorder recorder(model, std::make_unique<THistoryDatabase>(file));
    benchmark::DoNotOptimize(model.History().Count());
  }
}
BENCHMARK(BM_LoadTenThousandEarlierGenerations)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenHistoryWindowAtTenThousandEarlierGenerations(benchmark::State& state) {
  EnsureApplication();
  const std::string& file = EarlierHistoryFile();
  // Recorded into a copy, so that the file stays the same for every run.
  const std::string copy = file + ".copy";
  std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing);
  TfrmVisaro window;
  window.StartHistory(copy);
  // As after "Continue where you left off": the window opens on the last
  // generation, among the earlier session's grids.
  window.HistoryRecorder()->Continue(*window.HistoryRecorder()->LeftOff());
  int renders = 0;
  for (auto _ : state) {
    // A fresh tree source each time, so that no grid comes from the cache.
    window.Model().SetGridSource([&](std::int64_t stored) {
      return window.HistoryRecorder()->Database().LoadGeneration(stored);
    });
    TfrmHistory history(&window, window.Model(), [](int) {});
    history.show();
    QApplication::processEvents();
    benchmark::DoNotOptimize(history.grab());
    renders = history.ThumbnailRenders();
  }
  state.counters["nodes"] = window.Model().History().Count();
  state.counters["thumbnails"] = renders;
}
BENCHMARK(BM_OpenHistoryWindowAtTenThousandEarlierGenerations)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
