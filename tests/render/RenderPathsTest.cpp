// The fast renderer against the reference path: random networks with hidden
// nodes, recurrent links, self-links, delays, disabled links and both
// transfer functions, under every option and activation setting, must give
// the same pixels, the same failures and the same final activation.
#include <gtest/gtest.h>

#include <exception>
#include <optional>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

#include "uGenotypeText.h"
#include "uPatternRenderer.h"
#include "uRandomImageGenotype.h"

namespace {

struct TPathCase {
  const char* Name;
  TRenderOptions Options;
  int Step;
  int Width;
  int Height;
  int ActivationIterations = 4;
  // Inputs beyond (or, when negative, short of) what the options feed.
  int ExtraInputs = 0;
};

constexpr TRenderOptions Grey{false, true, false, false};
constexpr TRenderOptions GreyNoise{false, true, true, false};
constexpr TRenderOptions GreyNoiseOnly{false, false, true, false};
constexpr TRenderOptions Color{true, true, false, false};
constexpr TRenderOptions ColorNoise{true, true, true, false};
constexpr TRenderOptions ModifiedNoise{false, true, true, true};
constexpr TRenderOptions ColorModifiedNoise{true, false, true, true};
constexpr TRenderOptions BiasOnly{false, false, false, false};
constexpr TRenderOptions BiasOnlyColor{true, false, false, false};

const TPathCase PathCases[] = {
    {"GreyStep1", Grey, 1, 37, 23},
    {"GreyStep3OddSize", Grey, 3, 41, 29},
    {"GreyStep4", Grey, 4, 53, 30},
    {"GreyStep8", Grey, 8, 67, 45},
    {"GreyNoiseStep1", GreyNoise, 1, 31, 19},
    {"NoiseWithoutCoords", GreyNoiseOnly, 3, 40, 40},
    {"ColorStep1", Color, 1, 29, 21},
    {"ColorStep4", Color, 4, 50, 33},
    {"ColorNoiseStep3", ColorNoise, 3, 35, 26},
    {"ModifiedNoise", ModifiedNoise, 1, 27, 17},
    {"ColorModifiedNoise", ColorModifiedNoise, 4, 44, 31},
    {"BiasOnly", BiasOnly, 1, 13, 7},
    {"BiasOnlyColor", BiasOnlyColor, 1, 13, 7},
    {"ExtraInputsKeepTheirValues", GreyNoise, 3, 33, 21, 4, 3},
    {"ExtraInputsInColor", Color, 3, 33, 21, 4, 2},
    // Colour with fewer inputs than fed values plus selectors: the selectors
    // overwrite fed values.
    {"SelectorsOverwriteFedValues", ColorNoise, 4, 32, 24, 4, -3},
    {"OneIteration", Color, 3, 31, 22, 1},
    {"IterationsFromTheDepth", Grey, 3, 31, 22, 0},
    {"Relaxation", Color, 3, 31, 22, -1},
    {"RelaxationWithNoise", GreyNoise, 2, 30, 20, -1},
    {"TooFewInputs", GreyNoise, 2, 20, 16, 4, -4},
    {"TooFewInputsForSelectors", BiasOnlyColor, 1, 9, 9, 4, -2},
    {"NarrowerThanABlock", Color, 8, 7, 30},
    {"EmptyBitmap", Grey, 1, 0, 0},
};

struct TRenderOutcome {
  TPixelBuffer Bitmap;
  std::string Error;
  TActivationState State;
};

using TRender = void (*)(TGenotype&, TPixelBuffer&, int, const TNoise&, const TRenderOptions&);

class RenderPathsTest : public ::testing::TestWithParam<TPathCase> {
 protected:
  static void SetUpTestSuite() { RegisterAllTransferFunctions(); }

  TTestPopulation Population;
  TNoise Noise{1024};

  TRenderOutcome Render(TRender render, std::uint32_t seed, const TRandomNetworkShape& shape) {
    const TPathCase& c = GetParam();
    auto genotype = RandomImageGenotype(Population, seed, shape);
    // Inputs no option feeds keep what they held before the render.
    std::mt19937 random(seed);
    for (TNode* input : genotype->InputNodes)
      input->SetValue(std::uniform_real_distribution<double>(-2, 2)(random));
    TRenderOutcome outcome;
    outcome.Bitmap.SetSize(c.Width, c.Height);
    outcome.Bitmap.Clear(0x12345678);
    try {
      render(*genotype, outcome.Bitmap, c.Step, Noise, c.Options);
    } catch (const std::exception& error) {
      outcome.Error = std::string(typeid(error).name()) + ": " + error.what();
    }
    outcome.State = ActivationStateOf(*genotype);
    return outcome;
  }

  // Every input that neither coordinates nor noise feed: the bias, inputs
  // nobody feeds and the colour selectors.
  std::vector<int> BlockFreeInputs(int inputCount) const {
    const TPathCase& c = GetParam();
    std::vector<int> inputs = {0};
    TRenderOptions fed = c.Options;
    fed.UseColor = false;
    for (int i = InputCountFor(fed); i < inputCount; ++i) inputs.push_back(i);
    return inputs;
  }

  void ExpectFastPathGivesTheReferencePicture(int blockFreeNodes) {
    const TPathCase& c = GetParam();
    Population.ActivationIterations = c.ActivationIterations;
    for (std::uint32_t seed = 1; seed <= 24; ++seed) {
      TRandomNetworkShape shape;
      shape.InputCount = std::max(1, InputCountFor(c.Options) + c.ExtraInputs);
      shape.HiddenCount = static_cast<int>(seed % 16);
      shape.LinkCount = 4 + static_cast<int>(seed * 7 % 37);
      shape.BlockFreeNodes = blockFreeNodes;
      shape.BlockFreeTails = BlockFreeInputs(shape.InputCount);
      SetRenderThreadCount(1 + static_cast<int>(seed % 4));
      const TRenderOutcome reference = Render(RenderGenotypeReference, seed, shape);
      const TRenderOutcome fast = Render(RenderGenotype, seed, shape);
      SetRenderThreadCount(0);
      ASSERT_EQ(fast.Error, reference.Error) << "seed " << seed;
      ASSERT_TRUE(fast.Bitmap == reference.Bitmap) << "seed " << seed;
      ASSERT_TRUE(fast.State == reference.State)
          << "seed " << seed << ": " << DescribeDifference(reference.State, fast.State);
    }
  }
};

TEST_P(RenderPathsTest, FastPathGivesTheReferencePicture) {
  ExpectFastPathGivesTheReferencePicture(0);
}

// The fast path evaluates a node that reads neither coordinates nor noise
// once per render (and once per colour when it reads the selectors), and
// fills every block's value from that: those nodes, with their delays and
// self-links, feeding the others.
TEST_P(RenderPathsTest, NodesFreeOfTheBlockGiveTheReferencePicture) {
  ExpectFastPathGivesTheReferencePicture(3);
}

INSTANTIATE_TEST_SUITE_P(Options, RenderPathsTest, ::testing::ValuesIn(PathCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.Name); });

// The fast path keeps the noise samples and distances of a render for later
// renders with the same inputs. A render after another must still give exactly the
// reference picture, which computes every sample afresh: with another
// network, with another first weight under ModifyPerlin, and with a new
// noise of another seed in the old one's place.
enum class TCacheChange { OtherGenotype, OtherFirstWeight, OtherNoise };

struct TCacheCase {
  const char* Name;
  TRenderOptions Options;
  int Step;
  TCacheChange Change;
};

TEST(NoiseFieldCacheTest, LaterRendersGiveTheReferencePicture) {
  RegisterAllTransferFunctions();
  const TCacheCase cases[] = {
      {"OtherGenotype", GreyNoise, 1, TCacheChange::OtherGenotype},
      {"OtherGenotypeInColor", ColorNoise, 3, TCacheChange::OtherGenotype},
      {"OtherFirstWeight", ModifiedNoise, 1, TCacheChange::OtherFirstWeight},
      {"OtherFirstWeightInColor", ColorModifiedNoise, 2, TCacheChange::OtherFirstWeight},
      {"OtherNoise", GreyNoise, 1, TCacheChange::OtherNoise},
      {"OtherNoiseWithoutCoords", GreyNoiseOnly, 2, TCacheChange::OtherNoise},
      // The distances from the centre are kept too, also without noise.
      {"OtherGenotypeCoordsOnly", Grey, 1, TCacheChange::OtherGenotype},
      {"OtherGenotypeCoordsOnlyInColor", Color, 2, TCacheChange::OtherGenotype},
  };
  TTestPopulation population;
  population.ActivationIterations = 4;
  SetRenderThreadCount(2);
  for (const TCacheCase& c : cases) {
    TRandomNetworkShape shape;
    shape.InputCount = InputCountFor(c.Options);
    // Enough links that the output reads the noise.
    shape.LinkCount = 40;
    auto second = [&] {
      auto genotype =
          RandomImageGenotype(population, c.Change == TCacheChange::OtherGenotype ? 12 : 11, shape);
      if (c.Change == TCacheChange::OtherFirstWeight) genotype->ConnectList[0]->Weight += 0.375;
      return genotype;
    };
    // emplace builds the new noise at the old one's address.
    std::optional<TNoise> noise(std::in_place, 1024);
    TPixelBuffer first(70, 43);
    RenderGenotype(*RandomImageGenotype(population, 11, shape), first, c.Step, *noise, c.Options);
    if (c.Change == TCacheChange::OtherNoise) noise.emplace(1025);
    TPixelBuffer fast(70, 43);
    TPixelBuffer reference(70, 43);
    RenderGenotype(*second(), fast, c.Step, *noise, c.Options);
    RenderGenotypeReference(*second(), reference, c.Step, *noise, c.Options);
    // A change the picture does not show would test nothing.
    EXPECT_FALSE(fast == first) << c.Name;
    EXPECT_TRUE(fast == reference) << c.Name;
  }
  SetRenderThreadCount(0);
}

}  // namespace
