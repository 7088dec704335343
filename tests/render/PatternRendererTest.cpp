// The pattern renderer's behaviour at its edges, through both paths. Probe
// networks make output node 0 one of the inputs, so a pixel shows exactly the
// value fed to that input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "uGenotypeText.h"
#include "uPatternRenderer.h"
#include "uPatternRendererBlocks.h"
#include "uPatternRendererNetwork.h"

namespace {

using TRender = void (*)(TGenotype&, TPixelBuffer&, int, const TNoise&, const TRenderOptions&);

constexpr std::uint32_t Cleared = 0x00000000;

struct TFoldCase {
  float Value;
  float Expected;
};

TEST(FoldToUnitTest, TriangleWaveOfPeriodTwo) {
  const TFoldCase cases[] = {{0.25f, 0.25f}, {-0.25f, 0.25f}, {1, 1}, {1.5f, 0.5f},
                             {3, 1},         {-3, 1},         {4, 0}, {100, 0},
                             {250, 0.5f},    {1000, 0},       {0, 0}, {-1, 1}};
  for (const TFoldCase& c : cases) EXPECT_EQ(FoldToUnit(c.Value), c.Expected) << c.Value;
}

TEST(FoldToUnitTest, RefusesValuesWithoutAFold) {
  EXPECT_THROW(FoldToUnit(std::numeric_limits<float>::infinity()), EConvertError);
  EXPECT_THROW(FoldToUnit(std::numeric_limits<float>::quiet_NaN()), EConvertError);
}

TEST(InputCountForTest, OneBiasThreeCoordinatesFourNoisesThreeSelectors) {
  EXPECT_EQ(InputCountFor({false, false, false, false}), 1);
  EXPECT_EQ(InputCountFor({false, true, false, false}), 4);
  EXPECT_EQ(InputCountFor({false, true, true, false}), 8);
  EXPECT_EQ(InputCountFor({true, true, false, false}), 7);
  EXPECT_EQ(InputCountFor({true, true, true, true}), 11);
}

// One test body for both paths: every expectation holds for each.
class PatternRendererTest : public ::testing::TestWithParam<TRender> {
 protected:
  TTestPopulation Population;
  TNoise Noise{1024};

  void SetUp() override {
    RegisterAllTransferFunctions();
    Population.ActivationIterations = 4;
  }

  // Inputs 0 .. inputs - 1, a hidden output node, and output 0 moved to the
  // input Probe.
  std::unique_ptr<TGenotype> Probe(int inputs, int probe) {
    std::string text;
    for (int i = 0; i < inputs; ++i) text += "I " + std::to_string(i) + "\n";
    text += "O " + std::to_string(inputs) + "\n";
    auto genotype = GenotypeFromText(Population, text);
    genotype->FindNode(probe)->IsOutput = true;
    genotype->PreparePhenotype();
    return genotype;
  }

  TPixelBuffer Render(TGenotype& genotype, int width, int height, int step,
                      const TRenderOptions& options) {
    TPixelBuffer bitmap(width, height);
    bitmap.Clear(Cleared);
    GetParam()(genotype, bitmap, step, Noise, options);
    return bitmap;
  }
};

constexpr TRenderOptions CoordsGrey{false, true, false, false};
constexpr TRenderOptions CoordsColor{true, true, false, false};

std::uint32_t Grey(std::uint8_t level) {
  return Color32(level, level, level);
}

// At step 1 every pixel is evaluated at its centre: x = ((2 px + 1) / W - 1)
// W / H and y = (2 py + 1) / H - 1; these sizes keep both exact.
TEST_P(PatternRendererTest, StepOneEvaluatesEveryPixelAtItsCentre) {
  auto x = Probe(4, 1);
  const TPixelBuffer xs = Render(*x, 8, 4, 1, CoordsGrey);
  // x = -1.75, -1.25, -0.75, -0.25, 0.25, ... folds to 0.25, 0.75, 0.75, 0.25 ...
  const std::uint8_t expectedX[8] = {63, 191, 191, 63, 63, 191, 191, 63};
  for (int px = 0; px < 8; ++px)
    for (int py = 0; py < 4; ++py) EXPECT_EQ(xs.Pixel(px, py), Grey(expectedX[px])) << px;

  auto y = Probe(4, 2);
  const TPixelBuffer ys = Render(*y, 8, 4, 1, CoordsGrey);
  const std::uint8_t expectedY[4] = {191, 63, 63, 191};
  for (int py = 0; py < 4; ++py) EXPECT_EQ(ys.Pixel(5, py), Grey(expectedY[py])) << py;

  // d is sqrt(2) times the distance from the centre: 0.5 next to the centre
  // and 1.5 in the corners of a square, both folding to one half.
  auto d = Probe(4, 3);
  const TPixelBuffer ds = Render(*d, 4, 4, 1, CoordsGrey);
  for (const auto& [px, py] : {std::pair{1, 1}, {2, 2}, {0, 0}, {3, 0}, {3, 3}})
    EXPECT_EQ(ds.Pixel(px, py), Grey(127)) << px << "," << py;
}

TEST_P(PatternRendererTest, OutputFoldsToAGreyByteTruncated) {
  struct TCase {
    double Output;
    std::uint8_t Level;
  };
  const TCase cases[] = {{0.5, 127}, {1.0, 255}, {-0.25, 63}, {0.0, 0}, {-1.0, 255}, {3.0, 255}};
  for (const TCase& c : cases) {
    // Input 1 is fed nothing with Coords off, so it keeps this value.
    auto genotype = Probe(2, 1);
    genotype->InputNodes[1]->SetValue(c.Output);
    const TPixelBuffer bitmap = Render(*genotype, 3, 2, 1, {false, false, false, false});
    EXPECT_EQ(bitmap.Pixel(2, 1), Grey(c.Level)) << c.Output;
  }
}

// With Coords and colour (seven inputs) the selectors are input 4 (blue),
// 5 (green) and 6 (red); the coordinates stay where they are.
TEST_P(PatternRendererTest, ColorSelectorsTakeTheLastThreeInputs) {
  struct TCase {
    int Probe;
    std::uint32_t Color;
  };
  const TCase cases[] = {{6, Color32(255, 0, 0)}, {5, Color32(0, 255, 0)}, {4, Color32(0, 0, 255)}};
  for (const TCase& c : cases) {
    auto genotype = Probe(7, c.Probe);
    const TPixelBuffer bitmap = Render(*genotype, 5, 3, 1, CoordsColor);
    EXPECT_EQ(bitmap.Pixel(4, 2), c.Color) << "input " << c.Probe;
  }
  auto x = Probe(7, 1);
  const TPixelBuffer xs = Render(*x, 8, 4, 1, CoordsColor);
  EXPECT_EQ(xs.Pixel(0, 0), Grey(63));
  EXPECT_EQ(xs.Pixel(1, 3), Grey(191));
}

TEST_P(PatternRendererTest, BlocksCoverWholeStepsOnly) {
  struct TCase {
    int Width;
    int Height;
    int Step;
    int DrawnWidth;
    int DrawnHeight;
  };
  const TCase cases[] = {{210, 128, 4, 208, 128},
                         {640, 480, 8, 640, 480},
                         {210, 128, 1, 210, 128},
                         {561, 385, 8, 560, 384},
                         {7, 30, 8, 0, 0}};
  for (const TCase& c : cases) {
    auto genotype = Probe(4, 1);
    const TPixelBuffer bitmap = Render(*genotype, c.Width, c.Height, c.Step, CoordsGrey);
    for (int py = 0; py < c.Height; ++py) {
      for (int px = 0; px < c.Width; ++px) {
        const std::uint32_t pixel = bitmap.Pixel(px, py);
        if (px >= c.DrawnWidth || py >= c.DrawnHeight) {
          ASSERT_EQ(pixel, Cleared) << c.Width << "x" << c.Height << " at " << px << "," << py;
        } else {
          ASSERT_EQ(AlphaOf(pixel), 255) << px << "," << py;
          // Every pixel has the colour of its block's top left pixel.
          ASSERT_EQ(pixel, bitmap.Pixel(px - px % c.Step, py - py % c.Step)) << px << "," << py;
        }
      }
    }
    EXPECT_TRUE(genotype->InputNodes[0]->IsBias);
  }
}

TEST_P(PatternRendererTest, BiasAloneGivesAFlatImage) {
  auto grey = GenotypeFromText(Population, "I 0\nO 1 Sigmoid\nC 0 : 0 -> 1 0.7\nC 1 : 1 -> 1 -0.4");
  const TPixelBuffer greyImage = Render(*grey, 23, 17, 1, {false, false, false, false});
  auto color = GenotypeFromText(Population, R"(
    I 0
    I 1
    I 2
    I 3
    O 4 Sigmoid
    C 0 : 0 -> 4 0.7
    C 1 : 1 -> 4 -0.4
    C 2 : 2 -> 4 0.9
    C 3 : 3 -> 4 -1.2)");
  const TPixelBuffer colorImage = Render(*color, 23, 17, 1, {true, false, false, false});
  EXPECT_NE(RedOf(colorImage.Pixel(0, 0)), BlueOf(colorImage.Pixel(0, 0)));
  for (int i = 0; i < 23 * 17; ++i) {
    ASSERT_EQ(greyImage.Bits()[i], greyImage.Bits()[0]);
    ASSERT_EQ(colorImage.Bits()[i], colorImage.Bits()[0]);
  }
}

TEST_P(PatternRendererTest, SameGenotypeTwiceSamePixels) {
  auto genotype = GenotypeFromText(Population, R"(
    I 0
    I 1
    I 2
    I 3
    I 4
    I 5
    I 6
    I 7
    O 8 Gaussian
    H 9 Sigmoid
    C 0 : 1 -> 9 2.5
    C 1 : 4 -> 9 -3
    C 2 : 9 -> 8 1.5 d=2
    C 3 : 8 -> 8 0.8
    C 4 : 6 -> 8 4)");
  const TRenderOptions options{false, true, true, false};
  const TPixelBuffer first = Render(*genotype, 40, 30, 1, options);
  const TPixelBuffer second = Render(*genotype, 40, 30, 1, options);
  EXPECT_TRUE(first == second);
  // A noise modifier from a first weight of 0 is the plain noise.
  genotype->ConnectList[0]->Weight = 0;
  const TPixelBuffer plain = Render(*genotype, 40, 30, 1, options);
  const TPixelBuffer modified = Render(*genotype, 40, 30, 1, {false, true, true, true});
  EXPECT_TRUE(plain == modified);
  genotype->ConnectList[0]->Weight = 0.5;
  EXPECT_FALSE(Render(*genotype, 40, 30, 1, {false, true, true, true}) == plain);
}

TEST_P(PatternRendererTest, TooFewInputsFailAtTheFirstBlock) {
  auto genotype = GenotypeFromText(Population, "I 0\nI 1\nO 2\nC 0 : 1 -> 2 1");
  TPixelBuffer bitmap(12, 8);
  bitmap.Clear(Cleared);
  EXPECT_THROW(GetParam()(*genotype, bitmap, 1, Noise, CoordsGrey), EListError);
  for (int i = 0; i < 12 * 8; ++i) ASSERT_EQ(bitmap.Bits()[i], Cleared);
  EXPECT_TRUE(genotype->InputNodes[0]->IsBias);
}

TEST_P(PatternRendererTest, ModifiedNoiseWithoutLinksFailsBeforeAnyBlock) {
  auto genotype = Probe(8, 1);
  TPixelBuffer bitmap(6, 6);
  bitmap.Clear(Cleared);
  EXPECT_THROW(GetParam()(*genotype, bitmap, 1, Noise, {false, true, true, true}), EListError);
  for (int i = 0; i < 36; ++i) ASSERT_EQ(bitmap.Bits()[i], Cleared);
  EXPECT_TRUE(genotype->InputNodes[0]->IsBias);
}

// A genotype read from a file can lack input or output nodes: the error
// names what is missing instead of an index. Without inputs the render fails
// before the first block, even when there is none; without an output it fails
// at the first block's output.
TEST_P(PatternRendererTest, MissingInputOrOutputNodesAreNamed) {
  struct TCase {
    const char* Name;
    const char* Genotype;
    int Width;
    const char* Error;
  };
  const TCase cases[] = {
      {"no inputs", "O 0\nH 1\nC 0 : 1 -> 0 1", 6,
       "The genotype has no input nodes; these render options need 4"},
      {"no inputs, no block", "O 0\nH 1\nC 0 : 1 -> 0 1", 0,
       "The genotype has no input nodes; these render options need 4"},
      {"no output", "I 0\nI 1\nI 2\nI 3\nH 4\nC 0 : 0 -> 4 1", 6,
       "The genotype has no output node, so there is no value to draw"},
      {"no output, no block", "I 0\nI 1\nI 2\nI 3\nH 4\nC 0 : 0 -> 4 1", 0, ""},
  };
  for (const TCase& c : cases) {
    auto genotype = GenotypeFromText(Population, c.Genotype);
    TPixelBuffer bitmap(c.Width, 6);
    bitmap.Clear(Cleared);
    std::string error;
    try {
      GetParam()(*genotype, bitmap, 1, Noise, CoordsGrey);
    } catch (const EListError& failure) {
      error = failure.what();
    }
    EXPECT_EQ(error, c.Error) << c.Name;
    for (int i = 0; i < c.Width * 6; ++i) ASSERT_EQ(bitmap.Bits()[i], Cleared) << c.Name;
  }
}

TEST_P(PatternRendererTest, UnpreparedGenotypeFailsInIterate) {
  TGenotype genotype(&Population);
  genotype.BuildInitialNetwork(4, 1);
  genotype.InputNodes.Add(genotype.NodeList[0]);
  genotype.InputNodes.Add(genotype.NodeList[1]);
  genotype.InputNodes.Add(genotype.NodeList[2]);
  genotype.InputNodes.Add(genotype.NodeList[3]);
  TPixelBuffer bitmap(4, 4);
  try {
    GetParam()(genotype, bitmap, 1, Noise, CoordsGrey);
    FAIL() << "rendered an unprepared genotype";
  } catch (const EAssertionFailed& error) {
    EXPECT_EQ(error.Message(), "The phenotype hasn't been prepared, can't iterate!");
  }
}

TEST_P(PatternRendererTest, StepBelowOneIsRefused) {
  auto genotype = Probe(4, 1);
  TPixelBuffer bitmap(4, 4);
  EXPECT_THROW(GetParam()(*genotype, bitmap, 0, Noise, CoordsGrey), std::invalid_argument);
}

TEST_P(PatternRendererTest, IterationEventFiresForEveryEvaluation) {
  auto genotype =
      GenotypeFromText(Population, "I 0\nI 1\nI 2\nI 3\nI 4\nI 5\nI 6\nO 7\nC 0 : 1 -> 7 2");
  Population.GenotypeIterationEvent = true;
  int evaluations = 0;
  Population.OnGenotypeIteration = [&](TNEATPopulation&, TGenotype&, TIterationState state) {
    if (state == isPreIterations) ++evaluations;
  };
  Render(*genotype, 9, 5, 2, CoordsColor);
  EXPECT_EQ(evaluations, 4 * 2 * 3);
}

INSTANTIATE_TEST_SUITE_P(Paths, PatternRendererTest,
                         ::testing::Values(RenderGenotypeReference, RenderGenotype),
                         [](const auto& testInfo) {
                           return std::string(testInfo.index == 0 ? "Reference" : "Fast");
                         });

// The fed values are floats, each rounded once: optimisers have been seen
// to drop such roundings.
TEST(BlockInputsTest, EveryFedValueIsAFloat) {
  TTestPopulation population;
  auto genotype =
      GenotypeFromText(population, "I 0\nI 1\nI 2\nI 3\nI 4\nI 5\nI 6\nI 7\nO 8\nC 0 : 1 -> 8 0.3");
  const TNoise noise(1024);
  TPixelBuffer bitmap(31, 22);
  const auto frame = render_detail::BeginRender(*genotype, bitmap, 3, {false, true, true, true});
  render_detail::TFedInputs inputs{};
  for (int bx = 0; bx < frame.BlockColumns; ++bx) {
    for (int by = 0; by < frame.BlockRows; ++by) {
      render_detail::ComputeBlockInputs(frame, noise, bx, by, inputs);
      for (double value : inputs)
        ASSERT_EQ(value, static_cast<double>(static_cast<float>(value))) << bx << "," << by;
    }
  }
}

// The fast path keeps a byte only when no value within its error of the
// output gives another one.
TEST(CertainChannelByteTest, UncertainNearAByteStep) {
  using render_detail::CertainChannelByte;
  struct TCase {
    double Output;
    int Byte;
  };
  // The outputs halfway between two floats with different bytes: below 1
  // the float 1 - 2^-24 (254) and 1 (255); near 1/255 the last float of
  // byte 0 and the first of byte 1.
  const double nearOne = 1.0 - 0x1p-25;
  float firstOfByteOne = static_cast<float>(1.0 / 255);
  while (static_cast<double>(firstOfByteOne) * 255 < 1)
    firstOfByteOne = std::nextafter(firstOfByteOne, 1.0f);
  while (static_cast<double>(std::nextafter(firstOfByteOne, 0.0f)) * 255 >= 1)
    firstOfByteOne = std::nextafter(firstOfByteOne, 0.0f);
  const double nearByteOne =
      (static_cast<double>(firstOfByteOne) + std::nextafter(firstOfByteOne, 0.0f)) / 2;
  const TCase cases[] = {{0.5, 127},
                         {-0.5, 127},
                         {1.0, 255},
                         {-1.0, 255},
                         {0.0, 0},
                         {1e-12, 0},
                         {nearOne, -1},
                         {-nearOne, -1},
                         {nearOne - 1e-9, 254},
                         {nearByteOne, -1},
                         {nearByteOne + 1e-9, 1},
                         {3.0, 255}};
  for (const TCase& c : cases) EXPECT_EQ(CertainChannelByte(c.Output), c.Byte) << c.Output;
  double outputs[render_detail::BatchLanes];
  int bytes[render_detail::BatchLanes];
  for (int lane = 0; lane < render_detail::BatchLanes; ++lane)
    outputs[lane] = cases[lane % std::size(cases)].Output;
  render_detail::CertainChannelBytes(outputs, bytes);
  for (int lane = 0; lane < render_detail::BatchLanes; ++lane) {
    const TCase& c = cases[lane % std::size(cases)];
    // The batch form leaves outputs past +-1 to the single one.
    EXPECT_EQ(bytes[lane], std::fabs(c.Output) > 1 ? -1 : c.Byte) << c.Output;
  }
}

}  // namespace
