// The interactive loop without a window: clicks, restart and New Generation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "uImageEvolutionModel.h"
#include "uNEATMisc.h"
#include "uNEATRandom.h"
#include "uPixelBuffer.h"
#include "uTransferFunctionClasses.h"

namespace {

// Drives the model that breeds a grid of images from the user's clicks. Before each test the
// fixture registers the transfer functions, seeds the shared random generator and restarts the
// model, in that order, because the new grid is drawn from both. The tests then click, run a
// generation and compare genotypes through their text, which outlives the genotypes themselves. A
// generation that fails must leave the grid and the clicks as they were.
constexpr int GridImages = 12;

class ImageEvolutionModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterAllTransferFunctions();
    // The generator is global: without a seed here, a test's grid would follow on from the draws
    // of the tests before it.
    RandomGenerator.SetSeed(20261225);
    Model.Restart(GridImages);
  }

  std::vector<std::string> GenesOfTheGrid() const {
    std::vector<std::string> genes;
    for (int image = 0; image < Model.ImageCount(); ++image) genes.push_back(Model.Genotype(image).AsText());
    return genes;
  }

  TImageEvolutionModel Model;
};

TEST_F(ImageEvolutionModelTest, RestartSizesThePopulationForTheGridAndTheOptions) {
  TRenderOptions color;
  color.UseColor = true;
  color.PerlinNoise = true;
  Model.SetRenderOptions(color);
  // 5 differs from the 12 of SetUp, so the counts below can only come from this Restart. The
  // options are set first because the population's input count follows them.
  Model.Restart(5);
  EXPECT_EQ(Model.ImageCount(), 5);
  EXPECT_EQ(Model.Population().Genotypes->Count(), 5);
  EXPECT_EQ(Model.Population().InputNodeCount, InputCountFor(color));
  for (int image = 0; image < 5; ++image) EXPECT_EQ(Model.Clicks(image), 0);
}

TEST_F(ImageEvolutionModelTest, ClicksCountUpAndDownButNeverBelowZero) {
  Model.AddClick(3);
  Model.AddClick(3);
  Model.RemoveClick(3);
  // Image 7 has no click to take away and must stay at 0, while image 3 goes from 2 to 1.
  Model.RemoveClick(7);
  EXPECT_EQ(Model.Clicks(3), 1);
  EXPECT_EQ(Model.Clicks(7), 0);
  Model.AddClick(0);
  Model.ClearClicks();
  EXPECT_EQ(Model.Clicks(0), 0);
  EXPECT_EQ(Model.Clicks(3), 0);
}

TEST_F(ImageEvolutionModelTest, AnImageOutsideTheGridIsAListError) {
  // The first index off either end: the grid holds 0 to 11.
  for (const int image : {-1, GridImages}) {
    EXPECT_THROW(Model.AddClick(image), EListError) << image;
    EXPECT_THROW(Model.Clicks(image), EListError) << image;
    EXPECT_THROW(Model.Genotype(image), EListError) << image;
  }
}

TEST_F(ImageEvolutionModelTest, NewGenerationTakesTheClicksAsFitnessAndKeepsTheBestInPlace) {
  const std::string favourite = Model.Genotype(4).AsText();
  Model.AddClick(4);
  // Two clicks against one make image 4 the only best; with a tie the test could not say which
  // image stays in place.
  Model.AddClick(4);
  Model.AddClick(9);
  Model.NewGeneration();
  EXPECT_EQ(Model.Genotype(4).AsText(), favourite);
  EXPECT_EQ(Model.Population().Genotypes->Count(), GridImages);
  for (int image = 0; image < GridImages; ++image) EXPECT_EQ(Model.Clicks(image), 0) << image;
  EXPECT_FALSE(Model.GenerationRunning());
}

TEST_F(ImageEvolutionModelTest, AGenerationWithoutClicksFailsAndChangesNothing) {
  const std::vector<std::string> before = GenesOfTheGrid();
  EXPECT_THROW(Model.NewGeneration(), EAssertionFailed);
  EXPECT_EQ(GenesOfTheGrid(), before);
  EXPECT_FALSE(Model.GenerationRunning());
}

TEST_F(ImageEvolutionModelTest, AFailedGenerationGivesEveryClickBack) {
  Model.AddClick(2);
  Model.AddClick(5);
  Model.AddClick(5);
  // The evaluation of the last genotype fails once the clicks of the others
  // have been taken.
  Model.Population().OnCalculateFitness = [](TNEATPopulation& population, TGenotype&) -> double {
    // Index 11 is the last of the 12.
    if (population.CurrentGenotypeIndex == GridImages - 1) throw EAssertionFailed("Evaluation failed", "test");
    return 0;
  };
  EXPECT_THROW(Model.NewGeneration(), EAssertionFailed);
  EXPECT_EQ(Model.Clicks(2), 1);
  EXPECT_EQ(Model.Clicks(5), 2);
}

TEST(ImageEvolutionModel, TheSameSeedAndClicksGiveTheSameNextGrid) {
  RegisterAllTransferFunctions();
  const auto generationAfterRestart = [] {
    TImageEvolutionModel model;
    RandomGenerator.SetSeed(77);
    model.Restart(GridImages);
    model.AddClick(1);
    model.AddClick(6);
    model.NewGeneration();
    std::vector<std::string> genes;
    for (int image = 0; image < model.ImageCount(); ++image) genes.push_back(model.Genotype(image).AsText());
    return genes;
  };
  // A node made anew, rather than taken from the cache, draws a transfer
  // function: the first run fills the cache with what the others take back.
  generationAfterRestart();
  // C++ leaves open which of the two calls runs first; that does not matter, as each builds its
  // own model and seeds again.
  EXPECT_EQ(generationAfterRestart(), generationAfterRestart());
}

TEST_F(ImageEvolutionModelTest, RendersWithItsOwnOptions) {
  TPixelBuffer grey;
  grey.SetSize(21, 13);
  Model.Render(Model.Genotype(0), grey, 1);
  TRenderOptions color;
  color.UseColor = true;
  Model.SetRenderOptions(color);
  Model.Restart(GridImages);
  TPixelBuffer colored;
  colored.SetSize(21, 13);
  Model.Render(Model.Genotype(0), colored, 1);
  bool anyColor = false;
  for (int y = 0; y < colored.Height(); ++y)
    for (int x = 0; x < colored.Width(); ++x) {
      const std::uint32_t pixel = colored.Pixel(x, y);
      // A grey pixel has three equal colour bytes, so a difference from the lowest one shows
      // colour: 0x102030 has 0x10 against 0x30. The top byte is left out, and one coloured pixel
      // is enough.
      anyColor |= ((pixel >> 16) & 0xFF) != (pixel & 0xFF) || ((pixel >> 8) & 0xFF) != (pixel & 0xFF);
    }
  EXPECT_TRUE(anyColor);
}

}  // namespace
