// What the history adds to "New Generation": keeping the grid in the tree
// and writing it to the database in one transaction, measured apart from
// the breeding. The counters give the file's size per 1,000 generations.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>

#include "uHistoryDatabase.h"
#include "uImageEvolutionModel.h"
#include "uNEATRandom.h"
#include "uTransferFunctionClasses.h"

namespace {

constexpr int GridImages = 12;

void PressRandomly(TImageEvolutionModel& model, std::mt19937& random) {
  const int clicks = 1 + static_cast<int>(random() % 3);
  for (int i = 0; i < clicks; ++i) model.AddClick(static_cast<int>(random() % GridImages));
  model.NewGeneration();
}

std::filesystem::path ScratchFile(const char* name) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("visaro-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  return folder / name;
}

// One generation recorded: the grid checked to breed again from its parent,
// and written to disk in one transaction.
void BM_RecordGeneration(benchmark::State& state) {
  RegisterGaussianTransferFunction();
  RandomGenerator.SetSeed(5);
  const std::filesystem::path file = ScratchFile("record.sqlite");
  std::filesystem::remove(file);
  TImageEvolutionModel model;
  THistoryRecorder recorder(model, std::make_unique<THistoryDatabase>(file.string()));
  model.Restart(GridImages);
  std::mt19937 random(5);
  // A session Arg generations in, with grown networks.
  for (int generation = 0; generation < state.range(0); ++generation) PressRandomly(model, random);
  for (auto _ : state) {
    state.PauseTiming();
    // The press alone, without the model's recording.
    auto recordGrid = std::move(model.OnGridRecorded);
    auto recordShown = std::move(model.OnShownGridChanged);
    PressRandomly(model, random);
    model.OnGridRecorded = std::move(recordGrid);
    model.OnShownGridChanged = std::move(recordShown);
    state.ResumeTiming();
    recorder.GridRecorded(model.CurrentNode());
  }
  std::filesystem::remove_all(file.parent_path());
}
BENCHMARK(BM_RecordGeneration)->ArgName("after")->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(300);

// New Generation with and without the recording, for the difference.
void BM_NewGeneration(benchmark::State& state) {
  RegisterGaussianTransferFunction();
  RandomGenerator.SetSeed(6);
  const std::filesystem::path file = ScratchFile("generation.sqlite");
  std::filesystem::remove(file);
  TImageEvolutionModel model;
  std::unique_ptr<THistoryRecorder> recorder;
  if (state.range(0) != 0)
    recorder = std::make_unique<THistoryRecorder>(
        model, std::make_unique<THistoryDatabase>(file.string()));
  model.Restart(GridImages);
  std::mt19937 random(6);
  for (int generation = 0; generation < 200; ++generation) PressRandomly(model, random);
  for (auto _ : state) PressRandomly(model, random);
  recorder.reset();
  std::filesystem::remove_all(file.parent_path());
}
BENCHMARK(BM_NewGeneration)
    ->ArgName("recorded")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300);

// The longest a grid of the newest stored stretch takes to read from a file
// just opened, in milliseconds: a grid far from one whose genes are stored is
// bred again from it.
double SlowestOfTheLastGrids(const std::string& fileName) {
  double slowest = 0;
  const auto last = THistoryDatabase(fileName, THistoryDatabase::TReadOnly{}).LastGeneration();
  for (std::int64_t generation = last->Id; generation > last->Id - HistoryBredAgainRun - 1 &&
                                            generation > 0;
       --generation) {
    const THistoryDatabase database(fileName, THistoryDatabase::TReadOnly{});
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(database.LoadGeneration(generation));
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    slowest = std::max(slowest, took.count());
  }
  return slowest;
}

// A scripted session of Arg generations: the file's size per 1,000, and the
// slowest read of a grid near its end.
void BM_HistorySize(benchmark::State& state) {
  RegisterGaussianTransferFunction();
  const int generations = static_cast<int>(state.range(0));
  double bytes = 0;
  double slowestRead = 0;
  for (auto _ : state) {
    RandomGenerator.SetSeed(7);
    const std::filesystem::path file = ScratchFile("size.sqlite");
    std::filesystem::remove(file);
    {
      TImageEvolutionModel model;
      THistoryRecorder recorder(model, std::make_unique<THistoryDatabase>(file.string()));
      model.Restart(GridImages);
      std::mt19937 random(7);
      for (int generation = 0; generation < generations; ++generation) PressRandomly(model, random);
    }
    bytes = static_cast<double>(std::filesystem::file_size(file));
    slowestRead = SlowestOfTheLastGrids(file.string());
    std::filesystem::remove_all(file.parent_path());
  }
  state.counters["MB_per_1000_generations"] = bytes / 1e6 * 1000.0 / generations;
  state.counters["MB_file"] = bytes / 1e6;
  state.counters["ms_slowest_read"] = slowestRead;
}
BENCHMARK(BM_HistorySize)->Arg(1000)->Arg(10000)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
