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
bool PressFits(int images, const TRenderOptions& options, const TGenerationPress& press) {
  const TPopulationSettings& settings = press.Settings;
  const auto count = static_cast<std::size_t>(images);
  return settings.PopulationSize == images && press.Clicks.size() == count &&
         press.Locks.size() == count &&
         (press.BiasMarked.empty() || press.BiasMarked.size() == count) &&
         settings.InputNodeCount == InputCountFor(options) &&
         IsChance(settings.ConnectionWeightMutationChance) &&
         IsChance(settings.ConnectionMutationBigChangeChance) &&
         IsChance(settings.ConnectionSplitChance) && IsChance(settings.ConnectionAddChance) &&
         std::isfinite(settings.WeightPeturbationFactor);
}

void CheckPressFits(int images, const TRenderOptions& options, const TGenerationPress& press) {
  if (!PressFits(images, options, press))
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

// Parent shown in Model with Press to breed it.
void ShowToBreed(TImageEvolutionModel& model, const TRecordedGeneration& parent,
                 const TGenerationPress& press) {
  TRecordedGeneration start = parent;
  start.State = press;
  start.BredBy.reset();
  model.ContinueFrom(std::move(start));
}

// The bred grid's packing before compression and its count, to Take.
template <typename TTake>
auto TakeBred(const TImageEvolutionModel& model, TTake take) {
  std::vector<const TGenotype*> bred;
  for (int image = 0; image < model.ImageCount(); ++image) bred.push_back(&model.Genotype(image));
  return take(TPackedGenotypes::Raw(bred), static_cast<int>(bred.size()));
}

// Breeds as BreedAgain says and hands the bred grid's packing, before
// compression, to Take.
template <typename TTake>
auto WithGridBredAgain(const TRecordedGeneration& parent, const TGenerationPress& press,
                       TTake take) {
  CheckPressFits(parent.ImageCount(), parent.RenderOptions, press);
  const TQuietPlatformScope quiet;
  // The grid bred here returns its nodes to the cache, which the next
  // breeding would find.
  const TEngineDrawsScope draws;
  TImageEvolutionModel model;
  ShowToBreed(model, parent, press);
  model.BreedUnrecorded();
  return TakeBred(model, take);
}

}  // namespace

bool PressFitsGrid(const TRecordedGeneration& grid, const TGenerationPress& press) {
  return PressFits(grid.ImageCount(), grid.RenderOptions, press);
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

void BreedAgainAlong(
    const std::vector<TRecordedGeneration>& line,
    const std::function<void(std::size_t index, std::string raw, int count)>& take) {
  if (line.size() < 2) return;
  const TQuietPlatformScope quiet;
  // Each breeding sets the generator and the spare nodes it starts from, so
  // one scope for the whole line breeds as one scope for each grid would.
  const TEngineDrawsScope draws;
  TImageEvolutionModel model;
  for (std::size_t index = 1; index < line.size(); ++index) {
    const TRecordedGeneration& parent = line[index - 1];
    const std::optional<TGenerationPress>& press = line[index].BredBy;
    if (!press) throw EConvertError("A grid of the line was bred by no press");
    const int images = index == 1 ? parent.ImageCount() : model.ImageCount();
    CheckPressFits(images, parent.RenderOptions, *press);
    if (index == 1)
      ShowToBreed(model, parent, *press);
    else
      // The grid bred last goes on as its parent, unpacked by no one.
      model.ShowBred(parent.RenderOptions, *press);
    model.BreedUnrecorded();
    TakeBred(model, [&](std::string raw, int count) { take(index, std::move(raw), count); });
  }
}
