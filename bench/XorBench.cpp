// One generation of a batch run on XOR: evaluate 150 networks, then breed
// the next 150 from them, as ExecuteRun does.
#include <benchmark/benchmark.h>

#include "uNEATRandom.h"
#include "uNeatClasses.h"
#include "uXorProblem.h"

namespace {

// A winning XOR run takes about 20 to 30 generations; starting over at this
// age keeps the networks the size such a run breeds.
constexpr int GenerationsPerRun = 30;

void BM_XorGeneration(benchmark::State& state) {
  RegisterAllTransferFunctions();
  RandomGenerator.SetSeed(1);
  TNEATPopulation population(nullptr);
  population.UseFitnessMonitor = false;
  population.SelectionType = static_cast<TSelectionType>(state.range(0));
  population.PopulationSize = 150;
  SetUpXorPopulation(population);
  population.CreateInitialPopulation();
  for (auto _ : state) {
    population.EvaluateGeneration();
    population.BreedNextGeneration();
    if (++population.Generation == GenerationsPerRun) {
      state.PauseTiming();
      population.Generation = 0;
      population.CreateInitialPopulation();
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations() * population.PopulationSize);
  state.SetLabel(population.SelectionType == stSpecies ? "species" : "fitprop");
}
BENCHMARK(BM_XorGeneration)->Arg(stSpecies)->Arg(stFitProp)->Unit(benchmark::kMicrosecond);

}  // namespace
