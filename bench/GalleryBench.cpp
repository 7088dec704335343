// A gallery of 1,008 images (the branch of 84 grids of twelve) gathered from
// the history and written into an empty folder: pictures, thumbnails,
// networks and pages. The goal is under 30 s on two cores; run it under
// taskset -c with two cores for the figure. VISARO_BENCH_GALLERY_KEEP names a
// folder to keep the last gallery in, to look at.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "uGallery.h"
#include "uHistoryDatabase.h"
#include "uImageEvolutionModel.h"
#include "uNEATRandom.h"
#include "uTransferFunctionClasses.h"

namespace {

constexpr int GridImages = 12;
constexpr int Generations = 84;

std::filesystem::path ScratchFolder() {
  return std::filesystem::temp_directory_path() /
         ("visaro-gallery-bench-" + std::to_string(getpid()));
}

// A session of Generations grids with one to three clicks each, in colour.
std::string RecordSession(const std::filesystem::path& folder) {
  const std::string file = (folder / "history.sqlite").string();
  RandomGenerator.SetSeed(27);
  TImageEvolutionModel model;
  THistoryRecorder recorder(model, std::make_unique<THistoryDatabase>(file));
  TRenderOptions options;
  options.UseColor = true;
  model.SetRenderOptions(options);
  model.Restart(GridImages);
  std::mt19937 random(27);
  for (int generation = 1; generation < Generations; ++generation) {
    const int clicks = 1 + static_cast<int>(random() % 3);
    for (int i = 0; i < clicks; ++i) model.AddClick(static_cast<int>(random() % GridImages));
    model.NewGeneration();
  }
  return file;
}

void BM_GalleryOfABranch(benchmark::State& state) {
  RegisterAllTransferFunctions();
  const std::filesystem::path scratch = ScratchFolder();
  std::filesystem::create_directories(scratch);
  const std::string file = RecordSession(scratch);
  const char* keep = std::getenv("VISARO_BENCH_GALLERY_KEEP");
  const std::filesystem::path output = keep ? std::filesystem::path(keep) : scratch / "gallery";
  int images = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all(output);
    state.ResumeTiming();
    const THistoryDatabase database(file, THistoryDatabase::TReadOnly{});
    TGallery gallery = GalleryOfBranch(database, NewestWorkedOnGeneration(database));
    images = WriteGallery(gallery, output.string(), {}, false).Images;
  }
  state.counters["images"] = images;
  state.counters["threads"] = RenderThreadCount();
  std::filesystem::remove_all(scratch);
}
BENCHMARK(BM_GalleryOfABranch)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace
