#include "uGenerationReplay.h"

#include <cmath>

#include "uImageEvolution.h"
#include "uImageEvolutionModel.h"
#include "uNEATMisc.h"
#include "uNEATPlatform.h"

namespace {

bool IsChance(double chance) {
  return chance >= 0 && chance <= 1;
}

// A press read from a file may be damaged: it must not make the breeding ask
// for millions of genotypes or loop on impossible chances.
void CheckPressFits(const TRecordedGeneration& parent, const TGenerationPress& press) {
  if (!PressFitsGrid(parent, press))
    throw EConvertError("The press recorded for a grid does not fit the grid it bred from");
}

// Runs no events while it lives: a grid may be bred again in the middle of a
// paint or of a press, which events must not re-enter.
class TQuietPlatformScope {
 public:
  TQuietPlatformScope() : FPrevious(NEATPlatform()) { InstallNEATPlatform(&FQuiet); }
  ~TQuietPlatformScope() { InstallNEATPlatform(&FPrevious); }
  TQuietPlatformScope(const TQuietPlatformScope&) = delete;
  TQuietPlatformScope& operator=(const TQuietPlatformScope&) = delete;

 private:
  TNEATPlatform& FPrevious;
  TNEATPlatform FQuiet;
};

// Breeds as BreedAgain says and hands the bred grid's packing, before
// compression, to Take.
template <typename TTake>
auto WithGridBredAgain(const TRecordedGeneration& parent, const TGenerationPress& press,
                       TTake take) {
  CheckPressFits(parent, press);
  const TQuietPlatformScope quiet;
  // The grid bred here returns its nodes to the cache, which the next
  // breeding would find.
  const TEngineDrawsScope draws;
  TImageEvolutionModel model;
  TRecordedGeneration start = parent;
  start.State = press;
  start.BredBy.reset();
  model.ContinueFrom(std::move(start));
  model.BreedUnrecorded();
  std::vector<const TGenotype*> bred;
  for (int image = 0; image < model.ImageCount(); ++image) bred.push_back(&model.Genotype(image));
  return take(TPackedGenotypes::Raw(bred), static_cast<int>(bred.size()));
}

}  // namespace

bool PressFitsGrid(const TRecordedGeneration& grid, const TGenerationPress& press) {
  const TPopulationSettings& settings = press.Settings;
  const auto images = static_cast<std::size_t>(grid.ImageCount());
  return settings.PopulationSize == grid.ImageCount() && press.Clicks.size() == images &&
         press.Locks.size() == images &&
         (press.BiasMarked.empty() || press.BiasMarked.size() == images) &&
         settings.InputNodeCount == InputCountFor(grid.RenderOptions) &&
         IsChance(settings.ConnectionWeightMutationChance) &&
         IsChance(settings.ConnectionMutationBigChangeChance) &&
         IsChance(settings.ConnectionSplitChance) && IsChance(settings.ConnectionAddChance) &&
         std::isfinite(settings.WeightPeturbationFactor);
}

TPackedGenotypes BreedAgain(const TRecordedGeneration& parent, const TGenerationPress& press) {
  return WithGridBredAgain(parent, press, [](const std::string& raw, int count) {
    return TPackedGenotypes::FromRaw(count, raw, std::string());
  });
}

bool BreedsAgainTo(const TRecordedGeneration& parent, const TGenerationPress& press,
                   const TPackedGenotypes& grid) {
  return WithGridBredAgain(parent, press, [&](const std::string& raw, int count) {
    return count == grid.Count() && raw == grid.Uncompressed();
  });
}
