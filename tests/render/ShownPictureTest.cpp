// What identifies a picture, for a redraw that leaves a view alone: equal
// keys must mean equal pixels, any change the renderer sees must change the
// key, and a render left out must leave the genotype as the render would.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "uGenotypeText.h"
#include "uPackedGenotypes.h"
#include "uPatternRenderer.h"
#include "uRandomImageGenotype.h"
#include "uShownPicture.h"

namespace {

constexpr TRenderOptions Grey{false, true, false, false};
// The key cases start from these options: one case switches ModifyPerlin off and another the noise
// itself, so both have to be on at the start for either change to mean anything.
constexpr TRenderOptions ModifiedNoise{false, true, true, true};
constexpr TRenderOptions ColorNoise{true, true, true, false};

// Everything a key is taken from.
struct TPictureInputs {
  std::unique_ptr<TGenotype> Genotype;
  TRenderOptions Options;
  int Width = 42;
  int Height = 27;
};

// Same means that key and pixels both stay equal, Other that both differ. None means that no key
// may be given, and then the changed picture is not drawn either.
enum class TKeyExpectation { Same, Other, None };

struct TKeyCase {
  const char* Name;
  // Changes the cloned inputs or the shared population in place. Captures are allowed, which lets
  // one case call the fixture's Picture.
  std::function<void(TPictureInputs&, TTestPopulation&)> Change;
  TKeyExpectation Expected;
};

// An enabled link into the output, which every picture shows.
TConnect& OutputLink(TGenotype& genotype) {
  // Takes the first match in list order and skips self-links. Since disabled links are skipped
  // too, a second call after disabling the result would return another link or throw.
  for (TConnect* connect : genotype.ConnectList)
    if (connect->Enabled && connect->HeadNodeID == genotype.OutputNodes[0]->ID &&
        connect->TailNodeID != connect->HeadNodeID)
      return *connect;
  throw std::logic_error("The test network has no link into its output");
}

class PictureKeyTest : public ::testing::Test {
 protected:
  // Has to run before any network is made, because RandomImageGenotype picks its functions from
  // the registered list.
  static void SetUpTestSuite() { RegisterAllTransferFunctions(); }
  void SetUp() override { Population.ActivationIterations = 4; }

  // The same seed gives the same network, so a test can ask for distinct pictures by seed alone.
  // The input count is taken from the options the picture is drawn with; a network with more
  // inputs than they feed would get no key.
  TPictureInputs Inputs(std::uint32_t seed) {
    TRandomNetworkShape shape;
    shape.InputCount = InputCountFor(ModifiedNoise);
    shape.LinkCount = 30;
    return {RandomImageGenotype(Population, seed, shape), ModifiedNoise};
  }
  // Draws with the genotype itself, not with a copy, so its node values and flags are changed
  // afterwards. The case that draws once relies on this.
  TPixelBuffer Picture(TPictureInputs& inputs) {
    TPixelBuffer bitmap(inputs.Width, inputs.Height);
    RenderGenotype(*inputs.Genotype, bitmap, 1, Noise, inputs.Options);
    return bitmap;
  }
  // Empty when the picture is not decided by these inputs alone, so callers check the result
  // before they read it.
  static std::optional<TPictureKey> KeyOf(TPictureInputs& inputs) {
    return TPictureKey::Of(*inputs.Genotype, inputs.Options, inputs.Width, inputs.Height);
  }

  TTestPopulation Population;
  TNoise Noise{1024};
};

TEST_F(PictureKeyTest, EqualKeysDrawEqualPixelsAndEveryChangeTheRendererSeesChangesTheKey) {
  const TKeyCase cases[] = {
      {"nothing but another object", [](TPictureInputs&, TTestPopulation&) {},
       TKeyExpectation::Same},
      {"drawn once, which makes input 0 the bias and leaves node values",
       [this](TPictureInputs& in, TTestPopulation&) { Picture(in); }, TKeyExpectation::Same},
      {"packed and unpacked, as the history brings it back",
       [](TPictureInputs& in, TTestPopulation& population) {
         // The raw pointer stays valid while packing and unpacking run: the right-hand side is
         // finished before the assignment destroys the old genotype.
         const TGenotype* genotype = in.Genotype.get();
         in.Genotype = std::move(TPackedGenotypes::Pack({genotype}).Unpack(&population)[0]);
       },
       TKeyExpectation::Same},
      {"a weight edited in place",
       [](TPictureInputs& in, TTestPopulation&) { OutputLink(*in.Genotype).Weight += 0.25; },
       TKeyExpectation::Other},
      {"the first weight, which moves the noise under ModifyPerlin",
       [](TPictureInputs& in, TTestPopulation&) { in.Genotype->ConnectList[0]->Weight += 0.375; },
       TKeyExpectation::Other},
      {"a link disabled",
       [](TPictureInputs& in, TTestPopulation&) {
         OutputLink(*in.Genotype).Enabled = false;
         // Prepared again after the link is switched off, as this changes the structure of the
         // network. The weight cases do without it, so a key has to notice an edited weight with
         // no further call.
         in.Genotype->PreparePhenotype();
       },
       TKeyExpectation::Other},
      {"another transfer function",
       [](TPictureInputs& in, TTestPopulation&) {
         TNode* output = in.Genotype->OutputNodes[0];
         // Falls back to the second registered function when the output already has the first, so
         // the function really changes whatever the seed picked.
         output->TransferFunction = output->TransferFunction == (*TransferFunctionList)[0]
                                        ? (*TransferFunctionList)[1]
                                        : (*TransferFunctionList)[0];
       },
       TKeyExpectation::Other},
      {"another width", [](TPictureInputs& in, TTestPopulation&) { ++in.Width; },
       TKeyExpectation::Other},
      {"another height", [](TPictureInputs& in, TTestPopulation&) { --in.Height; },
       TKeyExpectation::Other},
      {"ModifyPerlin off",
       [](TPictureInputs& in, TTestPopulation&) { in.Options.ModifyPerlin = false; },
       TKeyExpectation::Other},
      {"other activation iterations",
       [](TPictureInputs&, TTestPopulation& population) { population.ActivationIterations = 3; },
       TKeyExpectation::Other},
      // The renderer leaves unfed inputs as they were: their values, not the
      // genes, would decide the picture.
      {"options that feed fewer inputs than it has",
       [](TPictureInputs& in, TTestPopulation&) { in.Options.PerlinNoise = false; },
       TKeyExpectation::None},
  };
  for (const TKeyCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // One case sets this to 3 and all cases share the population, so it is put back before the
    // next network is made and drawn.
    Population.ActivationIterations = 4;
    // A network whose picture shows every change below.
    TPictureInputs before = Inputs(1);
    // Taken before the first drawing, while the case that draws once takes its second key after
    // one. Their equality shows that what a drawing leaves behind stays out of the key.
    const std::optional<TPictureKey> keyBefore = KeyOf(before);
    // Must be drawn before the change: both genotypes belong to one population, so after the case
    // with 3 iterations this picture would be drawn with 3 as well.
    const TPixelBuffer pixelsBefore = Picture(before);
    // Always another object, as a locked genotype is after breeding.
    TPictureInputs after{before.Genotype->Clone(), before.Options, before.Width, before.Height};
    after.Genotype->PreparePhenotype();
    c.Change(after, Population);
    const std::optional<TPictureKey> keyAfter = KeyOf(after);
    // Guards the dereference of keyBefore further down. An assertion that fails here ends the
    // whole test, not just this case.
    ASSERT_TRUE(keyBefore);
    ASSERT_EQ(keyAfter.has_value(), c.Expected != TKeyExpectation::None);
    if (!keyAfter) continue;
    const TPixelBuffer pixelsAfter = Picture(after);
    // Checks both directions at once: the keys have to be equal in the Same cases and different in
    // the Other cases.
    EXPECT_EQ(*keyAfter == *keyBefore, c.Expected == TKeyExpectation::Same);
    // A change that draws the same pixels would not show a key that ignores it.
    EXPECT_EQ(pixelsAfter == pixelsBefore, c.Expected == TKeyExpectation::Same);
  }
}

// A picture counts as shown when both the key and the pixels match what was remembered. The steps
// below break one of the two at a time.
TEST_F(PictureKeyTest, AShownPictureIsForgottenWhenItsPixelsChange) {
  TPictureInputs inputs = Inputs(3);
  TPixelBuffer pixels = Picture(inputs);
  const TPictureKey key = *KeyOf(inputs);
  TPictureInputs other = Inputs(4);
  const TPictureKey otherKey = *KeyOf(other);
  TShownPicture shown;
  EXPECT_FALSE(shown.Shows(key, pixels));
  shown.Remember(key, pixels);
  EXPECT_TRUE(shown.Shows(key, pixels));
  // The pixels are still the remembered ones, so this fails on the key alone.
  EXPECT_FALSE(shown.Shows(otherKey, pixels));
  // One pixel drawn over, as a coarse pass or a preview would.
  pixels.SetPixel(41, 26, pixels.Pixel(41, 26) ^ 1);
  // In a 42 by 27 picture (41, 26) is the last pixel, so a comparison that stops early would miss
  // this change.
  EXPECT_FALSE(shown.Shows(key, pixels));
  // Flipping the same bit twice restores the pixel. The match then comes back, which shows that
  // the failed check above did not discard what was remembered.
  pixels.SetPixel(41, 26, pixels.Pixel(41, 26) ^ 1);
  EXPECT_TRUE(shown.Shows(key, pixels));
  shown.Forget();
  EXPECT_FALSE(shown.Shows(key, pixels));
}

// Name becomes part of the test's name, where GoogleTest allows only letters, digits and
// underscores.
struct TLeaveCase {
  const char* Name;
  TRenderOptions Options;
  int Width;
  int Height;
  int ActivationIterations;
};

class LeaveAsRenderedTest : public ::testing::TestWithParam<TLeaveCase> {
 protected:
  static void SetUpTestSuite() { RegisterAllTransferFunctions(); }
  TTestPopulation Population;
  TNoise Noise{1024};
};

// Every seed whose picture can be drawn: a render left out leaves exactly
// the node values, flags, input cursor and delay lines the render leaves.
TEST_P(LeaveAsRenderedTest, LeavesTheGenotypeAsTheRenderDoes) {
  const TLeaveCase& c = GetParam();
  Population.ActivationIterations = c.ActivationIterations;
  int drawn = 0;
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    TRandomNetworkShape shape;
    shape.InputCount = InputCountFor(c.Options);
    // Hidden nodes run from 0 to 8 and links from 4 to 40. Seed 9, for example, gives no hidden
    // node and 4 + 63 % 37 = 30 links.
    shape.HiddenCount = static_cast<int>(seed % 9);
    shape.LinkCount = 4 + static_cast<int>(seed * 7 % 37);
    auto rendered = RandomImageGenotype(Population, seed, shape);
    // A second network from the same seed and shape equals the first, so a later difference in
    // state comes from the calls made on it.
    auto left = RandomImageGenotype(Population, seed, shape);
    // Leftovers of an earlier picture, which both must replace.
    Population.ActivationIterations = 1;
    TPixelBuffer other(5, 3);
    // Only this genotype gets leftovers, from another size and another iteration count. Any value
    // that LeaveAsRendered fails to replace then differs from the freshly made network that is
    // rendered.
    RenderGenotypeReference(*left, other, 1, Noise, c.Options);
    Population.ActivationIterations = c.ActivationIterations;
    TPixelBuffer bitmap(c.Width, c.Height);
    try {
      RenderGenotype(*rendered, bitmap, 1, Noise, c.Options);
    } catch (const std::exception&) {
      // A network whose picture cannot be drawn has no state to compare with, so the seed is
      // passed over and not counted.
      continue;
    }
    ++drawn;
    LeaveAsRendered(*left, c.Width, c.Height, 1, Noise, c.Options);
    const TActivationState expected = ActivationStateOf(*rendered);
    const TActivationState actual = ActivationStateOf(*left);
    ASSERT_TRUE(actual == expected)
        << "seed " << seed << ": " << DescribeDifference(expected, actual);
  }
  // Without this the test would pass even if nearly all seeds had been passed over. More than half
  // of the 40 must be compared.
  EXPECT_GT(drawn, 20);
}

INSTANTIATE_TEST_SUITE_P(Options, LeaveAsRenderedTest,
                         ::testing::Values(TLeaveCase{"GreyAtTheGridSize", Grey, 210, 128, 4},
                                           TLeaveCase{"ColourWithNoise", ColorNoise, 37, 23, 4},
                                           TLeaveCase{"ModifiedNoise", ModifiedNoise, 31, 19, 4},
                                           TLeaveCase{"IterationsFromTheDepth", Grey, 20, 20, 0},
                                           TLeaveCase{"Relaxation", ColorNoise, 24, 16, -1}),
                         [](const auto& testInfo) { return std::string(testInfo.param.Name); });

}  // namespace
