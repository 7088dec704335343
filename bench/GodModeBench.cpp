// Dragging a God Mode slider: each change draws the step-8 preview, redraws
// the network and refreshes the genotype's text, then the window repaints.
// It has to stay well inside one 60 Hz frame (16 ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>
#include <QTimer>
#include <memory>

#include "Noise.h"
#include "fGodMode.h"
#include "uBenchApplication.h"
#include "uImageEvolution.h"
#include "uImagePopulation.h"
#include "uImageProgram.h"
#include "uNEATRandom.h"
#include "uNeatClasses.h"
#include "uTransferFunctionClasses.h"

namespace {

// A restarted network as the main window makes it; with Growth > 0 it has
// since gained that many split links and as many new links.
std::unique_ptr<TGenotype> ImageNetwork(TNEATPopulation& population, int growth) {
  auto genotype = std::make_unique<TGenotype>(&population);
  genotype->BuildInitialNetwork(population.InputNodeCount, 1);
  population.NextNodeID = genotype->NodeList.Count();
  population.NextInnovation = genotype->ConnectList.Count();
  genotype->PreparePhenotype();
  SeedRestartedGenotype(*genotype);
  for (int i = 0; i < growth; ++i) {
    if (TConnect* link = genotype->GetRandomEnabledConnect()) link->MutateSplit();
    genotype->AddRandomConnection();
  }
  genotype->PreparePhenotype();
  return genotype;
}

void BM_GodModeSliderChange(benchmark::State& state) {
  EnsureApplication();
  RegisterAllTransferFunctions();
  RandomGenerator.SetSeed(4711);
  TImagePopulation population;
  population.InputNodeCount = 4;
  auto genotype = ImageNetwork(population, static_cast<int>(state.range(0)));
  const TNoise noise(ImageNoiseSeed);
  TfrmGodMode window(nullptr, noise, TRenderOptions{});

  QTimer::singleShot(0, &window, [&] {
    QScrollBar* slider = window.findChild<QScrollBar*>(
        QString("ScrollBar_Link%1").arg(genotype->GetRandomEnabledConnect()->InnovationID));
    int position = 0;
    for (auto _ : state) {
      position = position == 100 ? -100 : 100;
      slider->setValue(position);
      QApplication::processEvents();
    }
    state.counters["links"] = genotype->ConnectList.Count();
    state.counters["nodes"] = genotype->NodeList.Count();
    window.reject();
  });
  window.EditGenotype(*genotype);
}
BENCHMARK(BM_GodModeSliderChange)->Arg(0)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace
