// "New Generation" as the user feels it: from the press to the last image's
// full pass (evaluation of the clicks, breeding, the coarse pass of all 12
// images, then their full pass, each repainted at once). It should stay
// under 100 ms for networks as the main window makes them.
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

void BM_NewGenerationToLastFullPass(benchmark::State& state) {
  EnsureApplication();
  TfrmVisaro window;
  window.cbUseColor->setChecked(state.range(0) != 0);
  RandomGenerator.SetSeed(1234);
  // The first generation also pays for what Qt sets up once (fonts, the
  // style's polish): not what a user waits for at every press.
  window.Restart(true);
  window.Model().AddClick(0);
  window.Button_NewGeneration->click();
  int generation = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (generation++ % GenerationsPerSession == 0) window.Restart(true);
    // Two liked images, as in a typical round.
    window.Model().AddClick(generation % 12);
    window.Model().AddClick(generation % 12);
    window.Model().AddClick((generation * 5) % 12);
    state.ResumeTiming();
    window.Button_NewGeneration->click();
  }
  state.SetLabel(
      Format("%s, %d render threads", state.range(0) ? "colour" : "grey", RenderThreadCount()));
}
BENCHMARK(BM_NewGenerationToLastFullPass)
    ->ArgName("colour")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
