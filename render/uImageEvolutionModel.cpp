#include "uImageEvolutionModel.h"

#include <algorithm>

#include "uImageEvolution.h"
#include "uImageProgram.h"
#include "uNEATMisc.h"

TImageEvolutionModel::TImageEvolutionModel()
    : FNoise(ImageNoiseSeed), FPopulation(std::make_unique<TNEATPopulation>(nullptr)) {
  ApplyPopulationSettings();
}

TImageEvolutionModel::~TImageEvolutionModel() = default;

void TImageEvolutionModel::ApplyPopulationSettings() {
  TNEATPopulation& population = *FPopulation;
  // PopulationSize and InputNodeCount follow the grid and the options
  // (Rebuild); the rest is fixed for this program.
  population.PopulationSize = 9;
  population.SpeciesTargetCount = 0;
  population.ReproduceMutateRate = 0.25;
  population.MinSpeciesRelatedness = 3;
  population.SelectionType = stFitProp;
  population.InputNodeCount = 7;
  population.GenerationsToRun = 10000;
  population.TargetFitness = 10000;
  population.ConnectionWeightMutationChance = 0.5;
  population.ConnectionMutationBigChangeChance = 0.1;
  population.ActivationIterations = ImageActivationIterations;
  population.SetSurvivalThreshold(0.4);
  population.ConnectionSplitChance = 0.06;
  population.ConnectionAddChance = 0.06;
  population.WeightUnrelatednessFactor = 0.4f;
  population.WeightPeturbationFactor = 2.5f;
  population.InitialWeightMagnitude = 1;
  population.MaxLinkWeight = 3;
  population.OnCalculateFitness = [this](TNEATPopulation& sender, TGenotype& genotype) {
    return CalculateFitness(sender, genotype);
  };
}

void TImageEvolutionModel::Rebuild(int imageCount) {
  TNEATPopulation& population = *FPopulation;
  population.ClearGenotypes();
  population.SwapGenotypeLists();
  population.ClearGenotypes();
  population.InputNodeCount = InputCountFor(FRenderOptions);
  population.PopulationSize = imageCount;
  FClicks.assign(static_cast<std::size_t>(std::max(imageCount, 0)), 0);
}

void TImageEvolutionModel::Restart(int imageCount) {
  Rebuild(imageCount);
  TNEATPopulation& population = *FPopulation;
  if (population.FitnessMonitor) {
    population.FitnessMonitor->ResetStatistics();
    // The monitor shows a run going on, so that its own start stays
    // disabled while this model drives the population.
    population.FitnessMonitor->SetRunning(true);
  }
  population.ClearInnovations();
  population.CreateInitialPopulation();
  for (TGenotype* genotype : *population.Genotypes) SeedRestartedGenotype(*genotype);
}

TGenotype& TImageEvolutionModel::Genotype(int image) const {
  return *(*FPopulation->Genotypes)[image];
}

int TImageEvolutionModel::Clicks(int image) const {
  if (image < 0 || image >= ImageCount()) RaiseListIndexError(image);
  return FClicks[static_cast<std::size_t>(image)];
}

void TImageEvolutionModel::SetClicks(int image, int clicks) {
  if (Clicks(image) == clicks) return;
  FClicks[static_cast<std::size_t>(image)] = clicks;
  if (OnClicksChanged) OnClicksChanged(image);
}

void TImageEvolutionModel::AddClick(int image) { SetClicks(image, Clicks(image) + 1); }

void TImageEvolutionModel::RemoveClick(int image) { SetClicks(image, std::max(Clicks(image) - 1, 0)); }

void TImageEvolutionModel::ClearClicks() {
  for (int image = 0; image < ImageCount(); ++image) SetClicks(image, 0);
}

void TImageEvolutionModel::NewGeneration() {
  // The evaluation hands each image's clicks to its genotype and clears them.
  const std::vector<int> clicks = FClicks;
  try {
    TFlagScope running(FGenerationRunning);
    FPopulation->EvaluateGeneration();
    FPopulation->BreedNextGeneration();
  } catch (...) {
    // Clicks made while the failed generation ran events are kept as well.
    if (static_cast<int>(clicks.size()) == ImageCount())
      for (int image = 0; image < ImageCount(); ++image)
        SetClicks(image, std::max(Clicks(image), clicks[static_cast<std::size_t>(image)]));
    throw;
  }
}

double TImageEvolutionModel::CalculateFitness(TNEATPopulation& population, TGenotype& genotype) {
  const int image = population.CurrentGenotypeIndex;
  const double fitness = Clicks(image);
  genotype.Fitness = fitness;
  SetClicks(image, 0);
  return fitness;
}

void TImageEvolutionModel::Render(TGenotype& genotype, TPixelBuffer& bitmap, int step) const {
  RenderGenotype(genotype, bitmap, step, FNoise, FRenderOptions);
}
