// What keeping where the user left off costs: every click writes the grid's
// clicks to the one row of its table, never a grid.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "uHistoryDatabase.h"
#include "uImageEvolutionModel.h"
#include "uNEATRandom.h"
#include "uTransferFunctionClasses.h"

namespace {

constexpr int GridImages = 12;

// One click on a grid 200 generations in, recorded as the program records it.
void BM_ClickRecordedWhereLeftOff(benchmark::State& state) {
  RegisterAllTransferFunctions();
  RandomGenerator.SetSeed(8);
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("visaro-bench-left-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  TImageEvolutionModel model;
  THistoryRecorder recorder(model,
                            std::make_unique<THistoryDatabase>((folder / "left.sqlite").string()));
  model.Restart(GridImages);
  for (int generation = 0; generation < 200; ++generation) {
    model.AddClick(generation % GridImages);
    model.NewGeneration();
  }
  int image = 0;
  for (auto _ : state) {
    model.AddClick(image);
    image = (image + 1) % GridImages;
  }
  if (!recorder.Recording()) state.SkipWithError(recorder.Problem().c_str());
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ClickRecordedWhereLeftOff)->Unit(benchmark::kMicrosecond)->Iterations(2000);

}  // namespace
