// What the history adds to "New Generation": keeping the grid in the tree
// and writing it to the database in one transaction, measured apart from
// the breeding. The counters give the file's size per 1,000 generations.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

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
  RegisterAllTransferFunctions();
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
BENCHMARK(BM_RecordGeneration)
    ->ArgName("after")
    ->Arg(200)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300);

// New Generation with and without the recording, for the difference.
void BM_NewGeneration(benchmark::State& state) {
  RegisterAllTransferFunctions();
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

// A scripted session of Generations recorded once per run of the
// benchmarks, in a scratch file that goes when they end. With
// VISARO_BENCH_SESSIONS set to a folder, the session is recorded there once
// and read from there in later runs, which saves the minutes a session of
// 10,000 generations takes to record; its recording time is then not known.
struct TRecordedSession {
  std::filesystem::path File;
  double RecordingSeconds = 0;
};

std::filesystem::path SessionsFolder() {
  static const struct TFolder {
    const char* Kept = std::getenv("VISARO_BENCH_SESSIONS");
    std::filesystem::path Path = Kept && *Kept
                                     ? std::filesystem::path(Kept)
                                     : std::filesystem::temp_directory_path() /
                                           ("visaro-bench-recorded-" + std::to_string(getpid()));
    TFolder() { std::filesystem::create_directories(Path); }
    ~TFolder() {
      std::error_code ignored;
      if (!(Kept && *Kept)) std::filesystem::remove_all(Path, ignored);
    }
  } folder;
  return folder.Path;
}

const TRecordedSession& RecordedSession(int generations) {
  static std::map<int, TRecordedSession> sessions;
  if (const auto made = sessions.find(generations); made != sessions.end()) return made->second;
  RegisterAllTransferFunctions();
  RandomGenerator.SetSeed(7);
  TRecordedSession session;
  session.File = SessionsFolder() / ("session-" + std::to_string(generations) + ".sqlite");
  if (!std::filesystem::exists(session.File)) {
    const auto start = std::chrono::steady_clock::now();
    {
      TImageEvolutionModel model;
      THistoryRecorder recorder(model, std::make_unique<THistoryDatabase>(session.File.string()));
      model.Restart(GridImages);
      std::mt19937 random(7);
      for (int generation = 0; generation < generations; ++generation) PressRandomly(model, random);
    }
    session.RecordingSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  return sessions.emplace(generations, std::move(session)).first->second;
}

// How long reading Generation takes from a file just opened, in milliseconds.
double ReadMilliseconds(const std::string& fileName, std::int64_t generation) {
  const THistoryDatabase database(fileName, THistoryDatabase::TReadOnly{});
  const auto start = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(database.LoadGeneration(generation));
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// The grid of the newest stretch that takes longest to read from a file
// just opened: the one bred again furthest from a grid whose genes are
// stored. The stretch spans several runs of grids kept as their press.
constexpr int NewestStretch = 4 * HistoryMaxBredAgain;

// The slowest read of the stretch, once each; then the few slowest again,
// best of three, so that a read that merely waited for the machine is not
// taken for the furthest.
std::int64_t FurthestOfTheLastGrids(const std::string& fileName, double& slowest) {
  std::vector<std::pair<double, std::int64_t>> reads;
  const auto last = THistoryDatabase(fileName, THistoryDatabase::TReadOnly{}).LastGeneration();
  for (std::int64_t generation = last->Id; generation > last->Id - NewestStretch && generation > 0;
       --generation)
    reads.emplace_back(ReadMilliseconds(fileName, generation), generation);
  std::sort(reads.rbegin(), reads.rend());
  slowest = reads.front().first;
  std::int64_t furthest = reads.front().second;
  double furthestBest = 0;
  for (std::size_t candidate = 0; candidate < std::min<std::size_t>(8, reads.size()); ++candidate) {
    const std::int64_t generation = reads[candidate].second;
    double best = reads[candidate].first;
    for (int again = 0; again < 2; ++again)
      best = std::min(best, ReadMilliseconds(fileName, generation));
    if (best > furthestBest) furthestBest = best, furthest = generation;
  }
  return furthest;
}

// A scripted session of Arg generations: the file's size per 1,000, the
// recording's time, and the slowest read of a grid near its end.
void BM_HistorySize(benchmark::State& state) {
  const int generations = static_cast<int>(state.range(0));
  double slowestRead = 0;
  for (auto _ : state) {
    const TRecordedSession& session = RecordedSession(generations);
    FurthestOfTheLastGrids(session.File.string(), slowestRead);
  }
  const TRecordedSession& session = RecordedSession(generations);
  const auto bytes = static_cast<double>(std::filesystem::file_size(session.File));
  state.counters["MB_per_1000_generations"] = bytes / 1e6 * 1000.0 / generations;
  state.counters["MB_file"] = bytes / 1e6;
  if (session.RecordingSeconds > 0) state.counters["s_recording"] = session.RecordingSeconds;
  state.counters["ms_slowest_read"] = slowestRead;
}
BENCHMARK(BM_HistorySize)->Arg(1000)->Arg(10000)->Unit(benchmark::kSecond)->Iterations(1);

// Reading back the grid of a session Arg generations long that takes
// longest, from a file just opened, as Back or the History window reads it.
// The read uses one thread; run it under taskset -c with two cores, as its
// name says, so that the figures compare with a small machine's.
void BM_ReadFurthestHistoryGrid_2cores(benchmark::State& state) {
  const std::string fileName = RecordedSession(static_cast<int>(state.range(0))).File.string();
  double slowest = 0;
  const std::int64_t furthest = FurthestOfTheLastGrids(fileName, slowest);
  std::vector<double> reads;
  for (auto _ : state) {
    const THistoryDatabase database(fileName, THistoryDatabase::TReadOnly{});
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(database.LoadGeneration(furthest));
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(took.count());
    reads.push_back(took.count() * 1e3);
  }
  // On a loaded machine the mean says more about the load than the read.
  std::sort(reads.begin(), reads.end());
  state.counters["generation"] = static_cast<double>(furthest);
  state.counters["ms_best"] = reads.front();
  state.counters["ms_median"] = reads[reads.size() / 2];
}
BENCHMARK(BM_ReadFurthestHistoryGrid_2cores)
    ->ArgName("generations")
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace
