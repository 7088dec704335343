// The frames of the three animations: a morph's ends are exactly the two
// images, a sweep's ends exactly the renders with those weights, a flow's
// first frame exactly the still image; and the requests that cannot work
// say why.
#include <gtest/gtest.h>

#include <string>

#include "uAnimation.h"
#include "uGenotypeText.h"
#include "uPatternRenderer.h"
#include "uRandomImageGenotype.h"

namespace {

// The flags go by position: the first is colour, the third Perlin noise, and the fourth is set in
// ModifiedColorNoise alone. Tests that make networks at random size them with InputCountFor of the
// same set they render with.
constexpr TRenderOptions Grey{false, true, false, false};
constexpr TRenderOptions GreyNoise{false, true, true, false};
constexpr TRenderOptions ColorNoise{true, true, true, false};
constexpr TRenderOptions ModifiedColorNoise{true, true, true, true};
constexpr TRenderOptions NoiseOnly{false, false, true, false};

// Draws through RenderGenotype directly, with no frame source involved, so its picture is the
// expected one in the comparisons below.
TPixelBuffer Still(TGenotype& genotype, const TNoise& noise, const TRenderOptions& options,
                   int width, int height, int step = 1) {
  TPixelBuffer bitmap(width, height);
  RenderGenotype(genotype, bitmap, step, noise, options);
  return bitmap;
}

// One number serves as both phase and position, as in an unlooped linear animation, where frame 1
// of 5 has 0.25 for both. A case that needs the two to differ has to build its own place.
TPixelBuffer Frame(TFrameSource& frames, double position, int width, int height, int step = 1) {
  TPixelBuffer bitmap(width, height);
  frames.RenderFrame({position, position}, bitmap, step);
  return bitmap;
}

class AnimationTest : public ::testing::Test {
 protected:
  // The texts below name functions such as Sigmoid, so the registry has to be filled before the
  // first genotype is read.
  static void SetUpTestSuite() { RegisterAllTransferFunctions(); }
  // A fixed, positive number of passes is a precondition of the morph tests:
  // MorphNeedsAFixedNumberOfPasses sets -1 and is refused.
  void SetUp() override { Population.ActivationIterations = 4; }
  TTestPopulation Population;
  TNoise Noise{1024};
};

// Name becomes the end of the test's name, so GoogleTest needs it unique and without spaces. Step
// goes unchanged to both the frame and the still image it is compared with.
struct TMorphCase {
  const char* Name;
  TRenderOptions Options;
  int Step;
};

const TMorphCase MorphCases[] = {
    {"Grey", Grey, 1},
    {"GreyNoiseStep3", GreyNoise, 3},
    {"ColorNoise", ColorNoise, 1},
    {"ModifiedColorNoise", ModifiedColorNoise, 2},
    {"NoiseOnly", NoiseOnly, 1},
};

class MorphEndsTest : public AnimationTest, public ::testing::WithParamInterface<TMorphCase> {};

// Random pairs share node IDs and innovation numbers with different ends,
// hidden nodes with different transfer functions and outputs that differ
// too: every rule of the union is at work.
TEST_P(MorphEndsTest, BothEndsArePixelIdenticalToTheTwoImages) {
  const TMorphCase& c = GetParam();
  TRandomNetworkShape shape;
  shape.InputCount = InputCountFor(c.Options);
  shape.HiddenCount = 4;
  shape.LinkCount = 16;
  // Seeds 1 to 12 are paired with 101 to 112, so no network is ever morphed into itself.
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seeds " + std::to_string(seed) + " and " + std::to_string(seed + 100));
    auto first = RandomImageGenotype(Population, seed, shape);
    auto second = RandomImageGenotype(Population, seed + 100, shape);
    auto frames = MakeMorphFrames(*first, *second, Noise, c.Options);
    // The size is a multiple of neither step 2 nor step 3 (37 = 3 * 12 + 1, 23 = 3 * 7 + 2), so
    // the coarser cases also cover a remainder at the right and bottom edges.
    EXPECT_EQ(Frame(*frames, 0, 37, 23, c.Step), Still(*first, Noise, c.Options, 37, 23, c.Step));
    EXPECT_EQ(Frame(*frames, 1, 37, 23, c.Step), Still(*second, Noise, c.Options, 37, 23, c.Step));
    // And again after a frame in between, which must leave nothing behind.
    Frame(*frames, 0.5, 37, 23, c.Step);
    EXPECT_EQ(Frame(*frames, 0, 37, 23, c.Step), Still(*first, Noise, c.Options, 37, 23, c.Step));
  }
}

INSTANTIATE_TEST_SUITE_P(Options, MorphEndsTest, ::testing::ValuesIn(MorphCases),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.Name); });

// Frames larger than the renderer's own noise cache keep their samples in
// the frame source: later frames must still be exact.
TEST_F(AnimationTest, LargeFramesThatReuseTheirNoiseStayExact) {
  TRandomNetworkShape shape;
  shape.InputCount = InputCountFor(GreyNoise);
  auto first = RandomImageGenotype(Population, 3, shape);
  auto second = RandomImageGenotype(Population, 4, shape);
  auto frames = MakeMorphFrames(*first, *second, Noise, GreyNoise);
  // 320 x 240 is 76,800 pixels and the 300 x 260 used at the end is 78,000: samples kept for the
  // first size would be too few for the second, and their rows would have the wrong width.
  const TPixelBuffer start = Still(*first, Noise, GreyNoise, 320, 240);
  const TPixelBuffer end = Still(*second, Noise, GreyNoise, 320, 240);
  EXPECT_EQ(Frame(*frames, 0, 320, 240), start);
  EXPECT_EQ(Frame(*frames, 1, 320, 240), end);
  EXPECT_EQ(Frame(*frames, 0, 320, 240), start);
  // Another size must not take the samples kept for this one.
  EXPECT_EQ(Frame(*frames, 1, 300, 260), Still(*second, Noise, GreyNoise, 300, 260));
}

// A parent and a child that differ in one weight, a split link and a new
// link: halfway the shared link has the mean weight.
constexpr const char* Parent =
    "I 0\nI 1\nI 2\nI 3\nO 4 Sigmoid\n"
    "C 0 : 0 -> 4 0.5\nC 1 : 1 -> 4 1.5\nC 2 : 2 -> 4 -2\nC 3 : 3 -> 4 1\n";
// Against Parent, link 1 goes from 1.5 to -0.5. Link 2 is off and replaced by node 5: link 4 leads
// into it with weight 1 and link 5 carries the old weight -2 on to the output. Link 6 is new and
// joins node 5 to itself.
constexpr const char* Child =
    "I 0\nI 1\nI 2\nI 3\nO 4 Sigmoid\nH 5 Gaussian\n"
    "C 0 : 0 -> 4 0.5\nC 1 : 1 -> 4 -0.5\nC 2 : 2 -> 4 -2 off\nC 3 : 3 -> 4 1\n"
    "C 4 : 2 -> 5 1\nC 5 : 5 -> 4 -2\nC 6 : 5 -> 5 0.7\n";

TEST_F(AnimationTest, MorphMovesASharedWeightToTheMeanHalfway) {
  auto parent = GenotypeFromText(Population, Parent);
  // Both networks come from the same text, so link 1 is the only difference and the halfway
  // picture depends on its weight alone.
  auto child = GenotypeFromText(Population, Parent);
  child->FindConnect(1)->Weight = -0.5;
  auto frames = MakeMorphFrames(*parent, *child, Noise, Grey);
  // The mean of 1.5 and -0.5 is 0.5, so the child is reused as the expected network. This works
  // only if the frame source took its weights when it was made: reading the child now would give
  // (1.5 + 0.5) / 2 = 1 and another picture.
  child->FindConnect(1)->Weight = 0.5;
  EXPECT_EQ(Frame(*frames, 0.5, 40, 30), Still(*child, Noise, Grey, 40, 30));
}

TEST_F(AnimationTest, MorphBetweenParentAndChildKeepsBothEnds) {
  auto parent = GenotypeFromText(Population, Parent);
  auto child = GenotypeFromText(Population, Child);
  auto frames = MakeMorphFrames(*parent, *child, Noise, Grey);
  const TPixelBuffer start = Still(*parent, Noise, Grey, 40, 30);
  const TPixelBuffer end = Still(*child, Noise, Grey, 40, 30);
  // With equal ends, a source that ignored the position would pass the checks that follow.
  ASSERT_NE(start, end);
  EXPECT_EQ(Frame(*frames, 0, 40, 30), start);
  EXPECT_EQ(Frame(*frames, 1, 40, 30), end);
  const TPixelBuffer middle = Frame(*frames, 0.5, 40, 30);
  EXPECT_NE(middle, start);
  EXPECT_NE(middle, end);
}

struct TBadMorph {
  const char* Name;
  const char* First;
  const char* Second;
  const char* Message;
};

// The first pair also differs in its output node (2 against 3), so its message requires the input
// count to be checked before the numbering. The other two pairs each differ in one respect: the
// output node, or the second input node.
const TBadMorph BadMorphs[] = {
    {"DifferentInputCounts", "I 0\nI 1\nO 2\nC 0 : 0 -> 2 1\n", "I 0\nI 1\nI 2\nO 3\nC 0 : 0 -> 3 1\n",
     "The two networks have 2 and 3 inputs; a morph needs two networks drawn with the same "
     "options"},
    {"OutputsNumberedDifferently", "I 0\nO 1\nH 2\nC 0 : 0 -> 1 1\n",
     "I 0\nH 1\nO 2\nC 0 : 0 -> 2 1\n", "The two networks number their output node differently"},
    {"InputsNumberedDifferently", "I 0\nI 2\nO 3\nC 0 : 0 -> 3 1\n",
     "I 0\nI 1\nO 3\nC 0 : 0 -> 3 1\n", "The two networks number their input nodes differently"},
};

class BadMorphTest : public AnimationTest, public ::testing::WithParamInterface<TBadMorph> {};

TEST_P(BadMorphTest, IsRefusedWithAMessage) {
  auto first = GenotypeFromText(Population, GetParam().First);
  auto second = GenotypeFromText(Population, GetParam().Second);
  try {
    MakeMorphFrames(*first, *second, Noise, Grey);
    FAIL() << "no error";
  } catch (const EAnimationError& error) {
    EXPECT_STREQ(error.what(), GetParam().Message);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, BadMorphTest, ::testing::ValuesIn(BadMorphs),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.Name); });

TEST_F(AnimationTest, MorphNeedsAFixedNumberOfPasses) {
  auto first = GenotypeFromText(Population, Parent);
  auto second = GenotypeFromText(Population, Child);
  // Set after both texts are read, and the same pair morphs without error at 4 passes, so the pass
  // count is the only reason left to refuse. MakeMorphFrames gets no population and has to learn
  // the count through the genotypes.
  Population.ActivationIterations = -1;
  EXPECT_THROW(MakeMorphFrames(*first, *second, Noise, Grey), EAnimationError);
}

TEST_F(AnimationTest, SweepEndsAreTheRendersWithThoseWeights) {
  for (const TRenderOptions& options : {Grey, ColorNoise, ModifiedColorNoise}) {
    TRandomNetworkShape shape;
    shape.InputCount = InputCountFor(options);
    // A sweep refuses a disabled link, so links 0 and 5 must both be enabled whatever the seed
    // draws.
    shape.DisabledChance = 0;
    auto genotype = RandomImageGenotype(Population, 7, shape);
    // Link 0 is the one Modify P. reads too.
    for (const int link : {0, 5}) {
      auto frames = MakeSweepFrames(*genotype, link, -2.5, 1.75, Noise, options);
      const double before = genotype->FindConnect(link)->Weight;
      for (const auto& [position, weight] : {std::pair{0.0, -2.5}, std::pair{1.0, 1.75}}) {
        // The expected picture is drawn from a clone, so that the weight set here cannot hide a
        // change the sweep makes to the genotype itself.
        auto copy = genotype->Clone();
        copy->PreparePhenotype();
        copy->FindConnect(link)->Weight = weight;
        EXPECT_EQ(Frame(*frames, position, 33, 21), Still(*copy, Noise, options, 33, 21))
            << "link " << link << " at " << position;
      }
      EXPECT_EQ(genotype->FindConnect(link)->Weight, before) << "the genotype itself is unchanged";
    }
  }
}

TEST_F(AnimationTest, SweepRefusesAMissingOrDisabledLink) {
  // Child has links 0 to 6, so 9 is missing, and link 2 is the one marked off.
  auto genotype = GenotypeFromText(Population, Child);
  const std::pair<int, const char*> cases[] = {
      {9, "The network has no link 9"},
      {2, "Link 2 is disabled, so its weight does not change the image"}};
  for (const auto& [link, message] : cases) {
    try {
      MakeSweepFrames(*genotype, link, 0, 1, Noise, Grey);
      // ADD_FAILURE lets the loop go on to the next link, where FAIL would leave the test.
      ADD_FAILURE() << "no error for link " << link;
    } catch (const EAnimationError& error) {
      EXPECT_STREQ(error.what(), message);
    }
  }
}

TEST_F(AnimationTest, FlowStartsAtTheStillImageAndMoves) {
  for (const TRenderOptions& options : {GreyNoise, ColorNoise, ModifiedColorNoise, NoiseOnly}) {
    // Every input feeds the output, the noise samples included.
    const int inputs = InputCountFor(options);
    std::string text;
    // Inputs take IDs 0 to inputs - 1 and the output takes the next one. With 4 inputs, link 3
    // reads "C 3 : 3 -> 4 1.5". The links stand before the output's own line, so the text reader
    // has to accept a node that is named before it is declared.
    for (int i = 0; i < inputs; ++i)
      text += "I " + std::to_string(i) + "\nC " + std::to_string(i) + " : " + std::to_string(i) +
              " -> " + std::to_string(inputs) + " 1.5\n";
    auto genotype = GenotypeFromText(Population, text + "O " + std::to_string(inputs) + "\n");
    for (const bool loop : {false, true}) {
      auto frames = MakeFlowFrames(*genotype, {2, 0.5, -0.25}, loop, Noise, options);
      TPixelBuffer first(41, 27);
      frames->RenderFrame({0, 0}, first, 1);
      EXPECT_EQ(first, Still(*genotype, Noise, options, 41, 27));
      TPixelBuffer later(41, 27);
      frames->RenderFrame({0.3, 0.3}, later, 1);
      EXPECT_NE(later, first);
    }
  }
}

TEST_F(AnimationTest, FlowNeedsPerlinNoise) {
  auto genotype = GenotypeFromText(Population, Parent);
  EXPECT_THROW(MakeFlowFrames(*genotype, {}, false, Noise, Grey), EAnimationError);
}

TEST(FlowDriftTest, ALoopGoesRoundAndComesBack) {
  const TFlowPath path{3, 0, 0};
  const TNoiseDrift start = FlowDrift(path, {0, 0}, true);
  // Exactly 0, not merely near it: the first frame of a flow must equal the still image pixel for
  // pixel.
  EXPECT_EQ(start.Z, 0);
  EXPECT_EQ(start.X, 0);
  const TNoiseDrift half = FlowDrift(path, {0.5, 1}, true);
  EXPECT_NEAR(half.Z, 0, 1e-12);
  // A loop of length 3 is a circle with circumference 3, so halfway round X is one diameter away,
  // 3 / pi or about 0.955, and Z is back at 0.
  EXPECT_NEAR(half.X, 3 / 3.141592653589793, 1e-12);
  EXPECT_NEAR(FlowDrift(path, {1, 0}, true).X, 0, 1e-12);
  EXPECT_DOUBLE_EQ(FlowDrift({3, 0.5, 2}, {0.5, 0.5}, false).Y, 3.0);
}

struct TPlaceCase {
  TAnimationEase Ease;
  bool Loop;
  int FrameCount;
  int Index;
  double Phase;
  double Position;
};

TEST(FramePlaceTest, EasesAndLoops) {
  const TPlaceCase cases[] = {
      {aeLinear, false, 5, 0, 0, 0},        {aeLinear, false, 5, 4, 1, 1},
      {aeLinear, false, 5, 1, 0.25, 0.25},  {aeSmooth, false, 5, 1, 0.15625, 0.15625},
      {aeSmooth, false, 5, 2, 0.5, 0.5},    {aePingPong, false, 5, 2, 1, 1},
      {aePingPong, false, 5, 4, 0, 0},      {aePingPong, true, 4, 2, 1, 1},
      {aePingPong, true, 4, 3, 0.5, 0.5},   {aeLinear, true, 4, 1, 0.25, 0.5},
      {aeLinear, true, 4, 3, 0.75, 0.5},    {aeLinear, false, 1, 0, 0, 0},
  };
  for (const TPlaceCase& c : cases) {
    const TFramePlace place = FramePlace({c.FrameCount, 30, c.Ease, c.Loop}, c.Index);
    EXPECT_DOUBLE_EQ(place.Phase, c.Phase) << EaseName(c.Ease) << " loop " << c.Loop << " frame "
                                           << c.Index << " of " << c.FrameCount;
    EXPECT_DOUBLE_EQ(place.Position, c.Position)
        << EaseName(c.Ease) << " loop " << c.Loop << " frame " << c.Index;
  }
}

TEST(AnimationTimingTest, RefusesNoFramesAndRatesOutsideOneToSixty) {
  const std::pair<TAnimationTiming, const char*> cases[] = {
      {{0, 30}, "An animation needs at least one frame"},
      {{10, 0}, "The frame rate must be from 1 to 60 frames a second, not 0"},
      {{10, 61}, "The frame rate must be from 1 to 60 frames a second, not 61"},
  };
  for (const auto& [timing, message] : cases) {
    try {
      CheckTiming(timing);
      ADD_FAILURE() << message;
    } catch (const EAnimationError& error) {
      EXPECT_STREQ(error.what(), message);
    }
  }
  // Both limits of the rate are allowed, and so is a single frame.
  EXPECT_NO_THROW(CheckTiming({1, 1}));
  EXPECT_NO_THROW(CheckTiming({1, 60}));
  EXPECT_EQ(EaseOfName("Ping-Pong"), aePingPong);
  EXPECT_THROW(EaseOfName("bounce"), EAnimationError);
}

}  // namespace
