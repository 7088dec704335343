// The interactive loop of image evolution without a window: the population,
// the click count of every image, the render options, restart and "New
// Generation". The main window shows this model and sends the user's actions
// to it; visaro-cli, the tests and the benchmarks drive it the same way.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "Noise.h"
#include "uNeatClasses.h"
#include "uPatternRenderer.h"

class TImageEvolutionModel {
 public:
  // Builds the noise field (which reseeds the random generator with the
  // noise's fixed seed) and a population with the program's settings. The
  // population stays empty until the first Restart.
  TImageEvolutionModel();
  ~TImageEvolutionModel();
  TImageEvolutionModel(const TImageEvolutionModel&) = delete;
  TImageEvolutionModel& operator=(const TImageEvolutionModel&) = delete;

  TNEATPopulation& Population() { return *FPopulation; }
  const TNoise& Noise() const { return FNoise; }

  // The options every image of the grid is rendered with. Changing them does
  // not restart by itself: the caller restarts, as the inputs change.
  const TRenderOptions& RenderOptions() const { return FRenderOptions; }
  void SetRenderOptions(const TRenderOptions& options) { FRenderOptions = options; }

  // Empties both generations and sizes the population for ImageCount images
  // and the current options; every click count goes back to 0.
  void Rebuild(int imageCount);
  // Rebuild, then a fresh random population: the monitor's statistics reset,
  // the innovations cleared, and every genotype seeded for varied first images.
  void Restart(int imageCount);

  int ImageCount() const { return static_cast<int>(FClicks.size()); }
  // Image i shows genotype i; checked.
  TGenotype& Genotype(int image) const;

  // The clicks of each image are its fitness at the next "New Generation".
  int Clicks(int image) const;
  void AddClick(int image);
  // Never below 0.
  void RemoveClick(int image);
  void ClearClicks();

  // Evaluates the clicks and breeds the next generation. Events may run in
  // between (after every evaluation); a failure leaves the population as it
  // was and gives every click back, so pressing again retries the same
  // generation.
  void NewGeneration();
  // "New Generation" is evaluating or breeding: nothing may replace the
  // population meanwhile.
  bool GenerationRunning() const { return FGenerationRunning; }

  // Renders a genotype with this model's noise and options.
  void Render(TGenotype& genotype, TPixelBuffer& bitmap, int step) const;

  // The population's fitness handler: hands the clicks of the image being
  // evaluated to its genotype and sets them back to 0.
  double CalculateFitness(TNEATPopulation& population, TGenotype& genotype);

  // Told of every change of an image's click count (a click, the evaluation
  // taking it, the clicks given back after a failure), not of a rebuild.
  std::function<void(int image)> OnClicksChanged;

 private:
  TNoise FNoise;
  std::unique_ptr<TNEATPopulation> FPopulation;
  TRenderOptions FRenderOptions;
  std::vector<int> FClicks;
  bool FGenerationRunning = false;

  void ApplyPopulationSettings();
  void SetClicks(int image, int clicks);
};
