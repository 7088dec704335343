// "New Generation" as the user feels it: from the press to the last image's
// full pass (evaluation of the clicks, breeding, the coarse pass of all 12
// images, then their full pass, each repainted at once). It should stay
// under 100 ms for networks as the main window makes them. "drawn" counts
// the views drawn per press: the best image, copied unchanged, and locked
// ones are left as they are.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>

#include "fVisaro.h"
#include "uBenchApplication.h"
#include "uNEATRandom.h"
#include "uNEATStrFunctions.h"
#include "uPatternRenderer.h"

namespace {

// A session this long since the last restart: the networks grow a little
// with every generation, as they do for a user.
constexpr int GenerationsPerSession = 10;

// Images 0 .. LockedImages-1 stay locked for the whole session: the redraw
// leaves their views alone.
void RunNewGenerations(benchmark::State& state, bool colour, int lockedImages) {
  EnsureApplication();
  TfrmVisaro window;
  window.cbUseColor->setChecked(colour);
  RandomGenerator.SetSeed(1234);
  const auto restart = [&] {
    window.Restart(true);
    for (int image = 0; image < lockedImages; ++image) window.Model().SetLocked(image, true);
  };
  // The first generation also pays for what Qt sets up once (fonts, the
  // style's polish): not what a user waits for at every press.
  restart();
  window.Model().AddClick(0);
  window.Button_NewGeneration->click();
  int generation = 0;
  int picturesDrawn = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (generation++ % GenerationsPerSession == 0) restart();
    // Two liked images, as in a typical round.
    window.Model().AddClick(generation % 12);
    window.Model().AddClick(generation % 12);
    window.Model().AddClick((generation * 5) % 12);
    for (int i = 0; i < 12; ++i) picturesDrawn -= window.ImageView(i).PicturesBegun();
    state.ResumeTiming();
    window.Button_NewGeneration->click();
    state.PauseTiming();
    for (int i = 0; i < 12; ++i) picturesDrawn += window.ImageView(i).PicturesBegun();
    state.ResumeTiming();
  }
  state.counters["drawn"] = benchmark::Counter(picturesDrawn, benchmark::Counter::kAvgIterations);
  state.SetLabel(Format("%s, %d render threads", colour ? "colour" : "grey", RenderThreadCount()));
}

void BM_NewGenerationToLastFullPass(benchmark::State& state) {
  RunNewGenerations(state, state.range(0) != 0, 0);
}
BENCHMARK(BM_NewGenerationToLastFullPass)
    ->ArgName("colour")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same press with some images locked: the time their renders took is saved.
void BM_NewGenerationWithLockedImages(benchmark::State& state) {
  RunNewGenerations(state, state.range(0) != 0, static_cast<int>(state.range(1)));
}
BENCHMARK(BM_NewGenerationWithLockedImages)
    ->ArgNames({"colour", "locked"})
    ->ArgsProduct({{0, 1}, {0, 6}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
