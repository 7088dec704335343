// The building blocks and depth order in pictures: the reference path
// computes a network in depth order as the engine does, the fast path gives
// the reference picture for every function, "Replace plain images" breeds
// plain children again, and the Classic choice breeds draw for draw as a
// registry of Sigmoid and Gaussian alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "uAnimation.h"
#include "uGenotypeText.h"
#include "uImageEvolutionModel.h"
#include "uImageVariety.h"
#include "uNEATRandom.h"
#include "uPackedGenotypes.h"
#include "uPatternRenderer.h"
#include "uPatternRendererBlocks.h"
#include "uPatternRendererNetwork.h"
#include "uRandomImageGenotype.h"
#include "uShownPicture.h"
#include "uTransferFunctionClasses.h"

namespace {

constexpr TRenderOptions Grey{false, true, false, false};
constexpr TRenderOptions Colour{true, true, false, false};
constexpr TRenderOptions ColourNoise{true, true, true, false};

// Bias, x, y and the distance feed a Sine node numbered after the output,
// as a split numbers it: in ID order a pass reaches the output before it.
constexpr const char* SineWave = R"(
  I 0
  I 1
  I 2
  I 3
  O 4 Linear
  H 5 Sine 50
  C 0 : 1 -> 5 0.5
  C 1 : 2 -> 5 0.5
  C 2 : 5 -> 4 1
  C 3 : 0 -> 4 0.25)";

std::uint8_t Grey255(double output) {
  return static_cast<std::uint8_t>(static_cast<double>(FoldToUnit(static_cast<float>(output))) *
                                   255.0);
}

class BuildingBlocksRenderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { RegisterAllTransferFunctions(); }

  TTestPopulation Population;
  TNoise Noise{1024};
};

// A 4 x 2 picture: block centres at x = -1.5, -0.5, 0.5, 1.5 (the width
// is twice the height) and y = -0.5, 0.5.
TEST_F(BuildingBlocksRenderTest, TheReferencePathComputesInDepthOrder) {
  Population.ActivationOrder = aoDepth;
  for (int iterations : {1, 4}) {
    SCOPED_TRACE(iterations);
    Population.ActivationIterations = iterations;
    auto genotype = GenotypeFromText(Population, SineWave);
    TPixelBuffer picture(4, 2);
    RenderGenotypeReference(*genotype, picture, 1, Noise, Grey);
    const double xs[] = {-1.5, -0.5, 0.5, 1.5};
    const double ys[] = {-0.5, 0.5};
    for (int by = 0; by < 2; ++by) {
      for (int bx = 0; bx < 4; ++bx) {
        const double hidden = std::sin(std::numbers::pi * (0.5 * xs[bx] + 0.5 * ys[by]));
        const double output = std::clamp(hidden + 0.25, -1.0, 1.0);
        const std::uint8_t grey = Grey255(output);
        EXPECT_EQ(picture.Pixel(bx, by), Color32(grey, grey, grey)) << bx << ", " << by;
      }
    }
  }
}

TEST_F(BuildingBlocksRenderTest, InIDOrderOnePassReachesOnlyTheOutputsOwnLinks) {
  Population.ActivationIterations = 1;
  auto genotype = GenotypeFromText(Population, SineWave);
  TPixelBuffer picture(4, 2);
  RenderGenotypeReference(*genotype, picture, 1, Noise, Grey);
  TPixelBuffer flat(4, 2);
  flat.Clear(Color32(Grey255(0.25), Grey255(0.25), Grey255(0.25)));
  EXPECT_EQ(picture, flat);
}

// The picture's key tells the two orders apart: the same genes draw
// another picture in depth order.
TEST_F(BuildingBlocksRenderTest, ThePicturesKeyKnowsTheOrder) {
  Population.ActivationIterations = 1;
  auto byID = GenotypeFromText(Population, SineWave);
  TTestPopulation depthPopulation;
  depthPopulation.ActivationIterations = 1;
  depthPopulation.ActivationOrder = aoDepth;
  auto byDepth = GenotypeFromText(depthPopulation, SineWave);
  EXPECT_FALSE(*TPictureKey::Of(*byID, Grey, 4, 2) == *TPictureKey::Of(*byDepth, Grey, 4, 2));
}

// A packed genotype names a function by its place in the registry: the
// place is the fixed one, so the packing of Sigmoid and Gaussian is as it
// always was and every block comes back as itself.
TEST_F(BuildingBlocksRenderTest, PackedGenotypesKeepEveryFunctionByItsPlace) {
  std::string text = "I 0\n";
  for (int position = 0; position < TransferFunctionNameCount; ++position)
    text += "H " + std::to_string(position + 1) + " " + TransferFunctionNames[position] + "\n";
  auto genotype = GenotypeFromText(Population, text);
  const std::string raw = TPackedGenotypes::Raw({genotype.get()});
  for (int position = 0; position < TransferFunctionNameCount; ++position) {
    // Each node: ID, flags, YPos, then the place as a 32-bit integer.
    const std::size_t at = 4 + static_cast<std::size_t>(position + 1) * (4 + 1 + 8 + 4) + 4 + 1 + 8;
    std::int32_t place = 0;
    std::memcpy(&place, raw.data() + at, sizeof place);
    EXPECT_EQ(place, position) << TransferFunctionNames[position];
  }
  const auto unpacked = TPackedGenotypes::Pack({genotype.get()}).Unpack(&Population);
  for (int position = 0; position < TransferFunctionNameCount; ++position)
    EXPECT_EQ(unpacked.at(0)->FindNode(position + 1)->TransferFunction,
              (*TransferFunctionList)[position]);
}

// A packed place no function holds (a history written by a later version)
// is refused by its number, and a place before it still reads.
TEST_F(BuildingBlocksRenderTest, APackedPlaceBeyondTheRegistryIsRefusedByNumber) {
  auto genotype = GenotypeFromText(Population, "I 0\nO 1 Product");
  std::string raw = TPackedGenotypes::Raw({genotype.get()});
  // The second node's place, after the count and the first node.
  const std::size_t at = 4 + (4 + 1 + 8 + 4) + 4 + 1 + 8;
  for (std::int32_t place : {TransferFunctionNameCount - 1, TransferFunctionNameCount}) {
    SCOPED_TRACE(place);
    std::memcpy(raw.data() + at, &place, sizeof place);
    const TPackedGenotypes packed = TPackedGenotypes::FromRaw(1, raw, {});
    if (place < TransferFunctionNameCount) {
      EXPECT_EQ(packed.Unpack(&Population).at(0)->FindNode(1)->TransferFunction,
                (*TransferFunctionList)[place]);
      continue;
    }
    try {
      packed.Unpack(&Population);
      ADD_FAILURE() << "read a place beyond the registry";
    } catch (const EConvertError& error) {
      EXPECT_EQ(std::string(error.what()),
                "The packed genotypes name transfer function number 9, which is not registered "
                "(9 are)");
    }
  }
}

struct TFunctionCase {
  std::string Function;
  TRenderOptions Options;
  TActivationOrder Order;
};

std::string CaseName(const TFunctionCase& c) {
  return c.Function +
         (c.Options.UseColor ? c.Options.PerlinNoise ? "ColourNoise" : "Colour" : "Grey") +
         (c.Order == aoDepth ? "Depth" : "ID");
}

std::vector<TFunctionCase> FunctionCases() {
  std::vector<TFunctionCase> cases;
  for (const char* function : TransferFunctionNames)
    for (const TRenderOptions& options : {Grey, Colour, ColourNoise})
      for (TActivationOrder order : {aoNodeID, aoDepth})
        cases.push_back({function, options, order});
  return cases;
}

class EveryFunctionRenderTest : public BuildingBlocksRenderTest,
                                public ::testing::WithParamInterface<TFunctionCase> {};

// Random networks whose every node computes the one function, with and
// without cycles: the fast path gives the reference picture and leaves the
// same activation behind.
TEST_P(EveryFunctionRenderTest, FastPathGivesTheReferencePicture) {
  const TFunctionCase& c = GetParam();
  Population.ActivationIterations = 4;
  Population.ActivationOrder = c.Order;
  TTransferFunction* function = TransferFunctionList->FindByName(c.Function);
  ASSERT_NE(function, nullptr);
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    TRandomNetworkShape shape;
    shape.InputCount = InputCountFor(c.Options);
    shape.HiddenCount = static_cast<int>(seed % 6);
    shape.LinkCount = 4 + static_cast<int>(seed * 5 % 17);
    shape.MaxWeight = 3;
    // Half the networks without cycles, so that depth order runs one pass.
    if (seed % 2 == 0) shape.SelfLinkChance = shape.DelayChance = 0;
    TPixelBuffer pictures[2];
    TActivationState states[2];
    for (int path = 0; path < 2; ++path) {
      auto genotype = RandomImageGenotype(Population, seed, shape);
      for (TNode* node : genotype->NodeList)
        if (!node->IsInput) node->TransferFunction = function;
      genotype->PreparePhenotype();
      pictures[path].SetSize(31, 19);
      if (path == 0)
        RenderGenotypeReference(*genotype, pictures[path], 1, Noise, c.Options);
      else
        RenderGenotype(*genotype, pictures[path], 1, Noise, c.Options);
      states[path] = ActivationStateOf(*genotype);
    }
    ASSERT_TRUE(pictures[0] == pictures[1]);
    ASSERT_TRUE(states[0] == states[1]) << DescribeDifference(states[0], states[1]);
  }
}

// The fast path computes every function itself, in either order, rather
// than leaving the network to the reference path; only a Product with a
// delayed link is left to it.
TEST_P(EveryFunctionRenderTest, FastPathTakesEveryFunction) {
  const TFunctionCase& c = GetParam();
  Population.ActivationIterations = 4;
  Population.ActivationOrder = c.Order;
  TTransferFunction* function = TransferFunctionList->FindByName(c.Function);
  ASSERT_NE(function, nullptr);
  for (std::uint32_t seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    TRandomNetworkShape shape;
    shape.InputCount = InputCountFor(c.Options);
    shape.HiddenCount = static_cast<int>(seed % 4);
    shape.LinkCount = 6;
    shape.MaxWeight = 0.5;
    shape.DelayChance = 0;
    if (seed % 2 == 0) shape.SelfLinkChance = 0;
    auto genotype = RandomImageGenotype(Population, seed, shape);
    for (TNode* node : genotype->NodeList)
      if (!node->IsInput) node->TransferFunction = function;
    genotype->PreparePhenotype();
    TPixelBuffer picture(31, 19);
    const render_detail::TRenderFrame frame =
        render_detail::BeginRender(*genotype, picture, 1, c.Options);
    EXPECT_TRUE(render_detail::CompileNetwork(*genotype, frame).has_value());
  }
}

INSTANTIATE_TEST_SUITE_P(Functions, EveryFunctionRenderTest, ::testing::ValuesIn(FunctionCases()),
                         [](const auto& test) { return CaseName(test.param); });

// A wide error interval (a network of steep blocks) is certain only where
// every value in it gives one byte; across 0, where the fold is the
// magnitude, that byte is 0.
TEST(ChannelByteGuardTest, AWideIntervalIsCertainOnlyWithinOneByte) {
  struct TCase {
    double Output;
    double Tolerance;
    int Byte;
  } const cases[] = {
      {0.0, 0.3, -1},    {0.0, 1e-3, 0},    {0.001, 0.0015, 0}, {0.001, 0.003, -1},
      {-0.2, 0.3, -1},   {0.5, 0.3, -1},    {0.5, 1e-10, 127},  {0.5, 1e-3, 127},
      {0.999, 0.01, -1}, {-0.5, 1e-3, 127}, {0.3, 1e-4, 76},    {127.5 / 255, 1e-3, 127},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Output) + " within " + std::to_string(c.Tolerance));
    EXPECT_EQ(render_detail::CertainChannelByte(c.Output, c.Tolerance), c.Byte);
    double outputs[render_detail::BatchLanes];
    std::fill(std::begin(outputs), std::end(outputs), c.Output);
    std::int32_t bytes[render_detail::BatchLanes];
    render_detail::ActiveKernels().CertainChannelBytesWithin(outputs, c.Tolerance, bytes);
    EXPECT_EQ(bytes[0], c.Byte);
    EXPECT_EQ(bytes[render_detail::BatchLanes - 1], c.Byte);
  }
}

TPixelBuffer MorphFrame(TFrameSource& frames, double position) {
  TPixelBuffer bitmap(31, 19);
  frames.RenderFrame({position, position}, bitmap, 1);
  return bitmap;
}

// A morph shares the nodes of both networks and fades the links of one out:
// a Product node would multiply by those links and draw 0, so it is never
// shared, and Product outputs are faded by a node after them. Both ends are
// the two pictures; depth order, one pass per network, keeps them so.
TEST_F(BuildingBlocksRenderTest, AMorphOfProductNodesKeepsBothEnds) {
  const std::string first = R"(
    I 0
    I 1
    I 2
    I 3
    O 4 Product
    H 5 Product 50
    H 6 Sine 50
    C 0 : 1 -> 5 0.9
    C 1 : 2 -> 5 0.8
    C 2 : 5 -> 4 1
    C 3 : 3 -> 4 0.7
    C 4 : 1 -> 6 1.5
    C 5 : 6 -> 4 1)";
  const std::string second = R"(
    I 0
    I 1
    I 2
    I 3
    O 4 Sigmoid
    H 5 Product 50
    C 0 : 1 -> 5 -0.6
    C 6 : 3 -> 5 1.1
    C 2 : 5 -> 4 2
    C 7 : 0 -> 4 0.3)";
  for (TActivationOrder order : {aoNodeID, aoDepth}) {
    SCOPED_TRACE(order == aoDepth ? "depth order" : "ID order");
    Population.ActivationIterations = 4;
    Population.ActivationOrder = order;
    auto a = GenotypeFromText(Population, first);
    auto b = GenotypeFromText(Population, second);
    auto frames = MakeMorphFrames(*a, *b, Noise, Grey);
    TPixelBuffer stills[2] = {TPixelBuffer(31, 19), TPixelBuffer(31, 19)};
    RenderGenotype(*a, stills[0], 1, Noise, Grey);
    RenderGenotype(*b, stills[1], 1, Noise, Grey);
    EXPECT_EQ(MorphFrame(*frames, 0), stills[0]);
    EXPECT_EQ(MorphFrame(*frames, 1), stills[1]);
    EXPECT_NE(MorphFrame(*frames, 0.5), stills[0]);
    EXPECT_EQ(MorphFrame(*frames, 0), stills[0]);
  }
}

// Grids bred from the same clicks, as the text of every genotype.
std::vector<std::string> ScriptedGrids(TImageEvolutionModel& model, std::uint32_t seed) {
  RandomGenerator.SetSeed(seed);
  model.Restart(12);
  std::vector<std::string> grids;
  std::mt19937 clicks(seed);
  for (int generation = 0; generation < 6; ++generation) {
    for (int click = 0; click < 3; ++click)
      model.AddClick(std::uniform_int_distribution<int>(0, 11)(clicks));
    model.NewGeneration();
    for (int image = 0; image < model.ImageCount(); ++image)
      grids.push_back(model.Genotype(image).AsText());
  }
  return grids;
}

// Classic draws over the full registry exactly what a registry of Sigmoid
// and Gaussian alone drew: the same grids, gene for gene.
TEST(ClassicChoiceTest, BreedsAsARegistryOfSigmoidAndGaussianAlone) {
  RegisterAllTransferFunctions();
  std::vector<std::string> full;
  {
    CacheHandler.FreeAll();
    TImageEvolutionModel model;
    full = ScriptedGrids(model, 77);
  }
  CacheHandler.FreeAll();
  auto saved = std::move(TransferFunctionList);
  RegisterTransferFunction("Main", "Sigmoid", std::make_unique<TTransferFunctionSigmoid>());
  RegisterTransferFunction("Misc", "Gaussian", std::make_unique<TTransferFunctionGaussian>());
  std::vector<std::string> two;
  {
    TImageEvolutionModel model;
    two = ScriptedGrids(model, 77);
  }
  // The spare nodes point to the functions of the registry that goes.
  CacheHandler.FreeAll();
  TransferFunctionList = std::move(saved);
  EXPECT_EQ(full, two);
}

// Another choice draws only its own functions, also at a restart.
TEST(ChosenBlocksTest, RestartAndBreedingDrawOnlyTheChosenFunctions) {
  RegisterAllTransferFunctions();
  TImageEvolutionModel model;
  TImageLanguage language;
  language.Blocks = TTransferFunctionChoice::Named({"Sine", "Absolute"});
  model.SetLanguage(language);
  const std::vector<std::string> grids = ScriptedGrids(model, 5);
  for (int image = 0; image < model.ImageCount(); ++image)
    for (const TNode* node : model.Genotype(image).NodeList) {
      if (node->IsInput) continue;
      ASSERT_TRUE(node->TransferFunction->Name == "Sine" ||
                  node->TransferFunction->Name == "Absolute")
          << node->TransferFunction->Name;
    }
}

TEST(ReplacePlainImagesTest, TheTestPictureTellsPlainFromDrawn) {
  RegisterAllTransferFunctions();
  TImageEvolutionModel model;
  model.Restart(1);
  TTestPopulation population;
  population.ActivationIterations = 4;
  auto plain = GenotypeFromText(population, "I 0\nI 1\nI 2\nI 3\nO 4 Sigmoid\nC 0 : 0 -> 4 0.5");
  auto wave = GenotypeFromText(population, SineWave);
  EXPECT_TRUE(model.DrawsPlainTestPicture(*plain));
  EXPECT_FALSE(model.DrawsPlainTestPicture(*wave));
}

// With "Replace plain images" a bred child that draws a plain picture is
// bred again, up to the limit; the grid keeps fewer plain images.
TEST(ReplacePlainImagesTest, PlainChildrenAreBredAgain) {
  RegisterAllTransferFunctions();
  int plainWithout = 0;
  int plainWith = 0;
  for (int retries : {0, 8}) {
    TImageEvolutionModel model;
    TImageLanguage language;
    language.PlainImageRetries = retries;
    model.SetLanguage(language);
    RandomGenerator.SetSeed(31);
    std::mt19937 clicks(31);
    int plain = 0;
    for (int restart = 0; restart < 4; ++restart) {
      model.Restart(12);
      for (int generation = 0; generation < 8; ++generation) {
        model.AddClick(std::uniform_int_distribution<int>(0, 11)(clicks));
        model.NewGeneration();
      }
      for (int image = 0; image < 12; ++image)
        plain += model.DrawsPlainTestPicture(model.Genotype(image)) ? 1 : 0;
    }
    (retries == 0 ? plainWithout : plainWith) = plain;
  }
  EXPECT_GT(plainWithout, 4);
  EXPECT_LT(plainWith, plainWithout / 2);
}

}  // namespace
