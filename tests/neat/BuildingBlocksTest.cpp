// The building blocks beyond Sigmoid and Gaussian: their formulas and
// ranges, their fixed places in the registry, and the choice that new and
// mutated nodes draw from. This executable registers every function, as the
// image program does; the other engine tests keep a registry of the two.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DrawPinning.h"
#include "uGenotypeText.h"
#include "uNEATRandom.h"
#include "uNEATStrFunctions.h"
#include "uNeatClasses.h"
#include "uTransferFunctionClasses.h"

namespace {

class BuildingBlocks : public ::testing::Test {
 protected:
  void SetUp() override { RegisterAllTransferFunctions(); }
};

// The value of the function of this name for a sum, through a node whose one
// incoming link transmits the sum (a product, for Product).
double ThroughANode(const std::string& name, double sum) {
  TTestPopulation population;
  auto genotype = GenotypeFromText(population, "I 0\nO 1 " + name + "\nC 0 : 0 -> 1 1");
  genotype->ResetValues();
  genotype->AddInputValue(sum);
  genotype->Iterate(1);
  return genotype->GetOutputValue(0);
}

struct TFormulaCase {
  const char* Function;
  double Sum;
  double Value;
};

void PrintTo(const TFormulaCase& c, std::ostream* stream) {
  *stream << c.Function << "(" << c.Sum << ")";
}

class BuildingBlockFormula : public BuildingBlocks,
                             public ::testing::WithParamInterface<TFormulaCase> {};

TEST_P(BuildingBlockFormula, GivesTheDocumentedValue) {
  const TFormulaCase& c = GetParam();
  EXPECT_NEAR(ThroughANode(c.Function, c.Sum), c.Value, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BuildingBlockFormula,
    ::testing::Values(
        // sin(pi S): period 2.
        TFormulaCase{"Sine", 0, 0}, TFormulaCase{"Sine", 0.5, 1}, TFormulaCase{"Sine", -0.5, -1},
        TFormulaCase{"Sine", 1.0 / 6, 0.5}, TFormulaCase{"Sine", 2.5, 1},
        // cos(pi S).
        TFormulaCase{"Cosine", 0, 1}, TFormulaCase{"Cosine", 0.5, 0}, TFormulaCase{"Cosine", 1, -1},
        TFormulaCase{"Cosine", 1.0 / 3, 0.5}, TFormulaCase{"Cosine", -2, 1},
        // S clamped to [-1, 1].
        TFormulaCase{"Linear", 0.3, 0.3}, TFormulaCase{"Linear", -0.75, -0.75},
        TFormulaCase{"Linear", 2, 1}, TFormulaCase{"Linear", -5, -1},
        // |S| clamped to 1.
        TFormulaCase{"Absolute", -0.4, 0.4}, TFormulaCase{"Absolute", 0.4, 0.4},
        TFormulaCase{"Absolute", 3, 1}, TFormulaCase{"Absolute", 0, 0},
        // -1 up to S = -0.1, 1 from S = 0.1, smoothstep between.
        TFormulaCase{"Step", -0.2, -1}, TFormulaCase{"Step", -0.1, -1}, TFormulaCase{"Step", 0, 0},
        TFormulaCase{"Step", 0.05, 0.6875}, TFormulaCase{"Step", -0.05, -0.6875},
        TFormulaCase{"Step", 0.1, 1}, TFormulaCase{"Step", 7, 1},
        // Straight lines through sin(pi S)'s zeros and peaks.
        TFormulaCase{"Triangle", 0, 0}, TFormulaCase{"Triangle", 0.25, 0.5},
        TFormulaCase{"Triangle", 0.5, 1}, TFormulaCase{"Triangle", 1, 0},
        TFormulaCase{"Triangle", -0.5, -1}, TFormulaCase{"Triangle", -1.75, 0.5},
        TFormulaCase{"Triangle", 4.5, 1},
        // The product, clamped to [-1, 1].
        TFormulaCase{"Product", 0.5, 0.5}, TFormulaCase{"Product", -0.25, -0.25},
        TFormulaCase{"Product", 4, 1}, TFormulaCase{"Product", -7, -1}));

TEST_F(BuildingBlocks, ProductMultipliesWhatTheLinksTransmit) {
  TTestPopulation population;
  auto genotype = GenotypeFromText(population, R"(
    I 0
    I 1
    I 2
    O 3 Product
    C 0 : 0 -> 3 1
    C 1 : 1 -> 3 -2
    C 2 : 2 -> 3 0.5)");
  genotype->ResetValues();
  for (double input : {0.5, 0.25, 0.8}) genotype->AddInputValue(input);
  genotype->Iterate(1);
  EXPECT_DOUBLE_EQ(genotype->GetOutputValue(0), 0.5 * -0.5 * 0.4);
  // A node without links gives 1.
  auto unlinked = GenotypeFromText(population, "I 0\nO 1 Product");
  unlinked->ResetValues();
  unlinked->Iterate(1);
  EXPECT_EQ(unlinked->GetOutputValue(0), 1.0);
}

// Every function keeps every finite sum within [-1, 1], however large.
TEST_F(BuildingBlocks, EveryFunctionStaysWithinMinusOneAndOne) {
  std::vector<double> sums;
  for (int i = -5000; i <= 5000; ++i) sums.push_back(i * 0.0137);
  for (double large : {1e3, 1e6, 1e9, 1e15, std::numeric_limits<double>::max()}) {
    sums.push_back(large);
    sums.push_back(-large);
  }
  for (int position = 0; position < TransferFunctionNameCount; ++position) {
    const std::string name = TransferFunctionNames[position];
    SCOPED_TRACE(name);
    TTestPopulation population;
    auto genotype = GenotypeFromText(population, "I 0\nO 1 " + name + "\nC 0 : 0 -> 1 1");
    for (double sum : sums) {
      genotype->ResetValues();
      genotype->AddInputValue(sum);
      genotype->Iterate(1);
      const double value = genotype->GetOutputValue(0);
      ASSERT_TRUE(std::isfinite(value) && value >= -1 && value <= 1) << sum << " gives " << value;
    }
  }
}

TEST_F(BuildingBlocks, EveryFunctionHasItsFixedPlaceAndIsFoundByName) {
  ASSERT_EQ(TransferFunctionList->Count(), TransferFunctionNameCount);
  const std::vector<std::string> expected = {"Sigmoid",  "Gaussian", "Sine",     "Cosine", "Linear",
                                             "Absolute", "Step",     "Triangle", "Product"};
  for (int position = 0; position < TransferFunctionNameCount; ++position) {
    TTransferFunction* function = (*TransferFunctionList)[position];
    EXPECT_EQ(function->Name, expected[static_cast<std::size_t>(position)]);
    std::string upper = function->Name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(TransferFunctionList->FindByName(upper), function);
  }
  // Again, as a host that starts twice does: nothing moves, nothing is added.
  TTransferFunction* sine = TransferFunctionList->FindByName("Sine");
  RegisterAllTransferFunctions();
  EXPECT_EQ(TransferFunctionList->Count(), TransferFunctionNameCount);
  EXPECT_EQ((*TransferFunctionList)[2], sine);
}

// A registry in which another function holds a place of the fixed order
// would store the wrong function in packed genotypes: refused.
TEST_F(BuildingBlocks, ARegistryWithAnotherFunctionInAFixedPlaceIsRefused) {
  auto saved = std::move(TransferFunctionList);
  RegisterTransferFunction("Main", "Sigmoid", std::make_unique<TTransferFunctionSigmoid>());
  RegisterTransferFunction("Misc", "Tanh", std::make_unique<TTransferFunctionLinear>());
  std::string message = "<no assertion failure>";
  try {
    RegisterAllTransferFunctions();
  } catch (const EAssertionFailed& error) {
    message = error.Message();
  }
  const int count = TransferFunctionList->Count();
  TransferFunctionList = std::move(saved);
  EXPECT_EQ(message, "The transferfunction Gaussian can't take its place 1!");
  EXPECT_EQ(count, 2);
}

TEST_F(BuildingBlocks, ChoicesByName) {
  EXPECT_EQ(TTransferFunctionChoice::Classic().Names(),
            (std::vector<std::string>{"Sigmoid", "Gaussian"}));
  EXPECT_EQ(TTransferFunctionChoice::Named({"cosine", "SINE", "Sine"}).Names(),
            (std::vector<std::string>{"Sine", "Cosine"}));
  EXPECT_EQ(TTransferFunctionChoice::Named({"Gaussian", "Sigmoid"}),
            TTransferFunctionChoice::Classic());
  EXPECT_EQ(TTransferFunctionChoice::All().Names().size(),
            static_cast<std::size_t>(TransferFunctionNameCount));
  EXPECT_TRUE(TTransferFunctionChoice::Classic().Contains(1));
  EXPECT_FALSE(TTransferFunctionChoice::Classic().Contains(2));
  EXPECT_FALSE(TTransferFunctionChoice::All().Contains(TransferFunctionNameCount));
  EXPECT_FALSE(TTransferFunctionChoice::All().Contains(-1));
}

TEST_F(BuildingBlocks, AChoiceOfNoFunctionOrAnUnknownOneIsRefusedWithItsName) {
  const struct {
    std::vector<std::string> Names;
    std::string Message;
  } cases[] = {
      {{}, "A choice of transfer functions needs at least one function"},
      {{"Sine", "Tanh"}, "'Tanh' is not a transfer function"},
      {{""}, "'' is not a transfer function"},
  };
  for (const auto& c : cases) {
    try {
      TTransferFunctionChoice::Named(c.Names);
      ADD_FAILURE() << c.Message;
    } catch (const EConvertError& error) {
      EXPECT_EQ(std::string(error.what()), c.Message);
    }
  }
}

// Classic over the full registry makes exactly the draw a registry of
// Sigmoid and Gaussian alone made: Random(2), the entry at that index, and
// the generator one step on.
TEST_F(BuildingBlocks, ClassicDrawsExactlyAsARegistryOfTheTwo) {
  const TTransferFunctionChoice classic = TTransferFunctionChoice::Classic();
  for (std::uint32_t seed = 1; seed <= 20000; seed += 7) {
    TRandomGenerator today;
    today.SetSeed(seed);
    const int index = today.NextInt(2);
    TSeededRandom pinned(seed);
    ASSERT_EQ(classic.Draw(), (*TransferFunctionList)[index]) << "seed " << seed;
    ASSERT_EQ(RandomGenerator.Seed(), today.Seed()) << "seed " << seed;
  }
}

// A choice draws uniformly over its functions in registry order, with one
// draw of Random(n) whatever n is.
TEST_F(BuildingBlocks, AChoiceDrawsUniformlyOverItsFunctions) {
  const TTransferFunctionChoice choice =
      TTransferFunctionChoice::Named({"Product", "Sine", "Gaussian"});
  const std::vector<std::string> names = choice.Names();
  ASSERT_EQ(names, (std::vector<std::string>{"Gaussian", "Sine", "Product"}));
  TSeededRandom seeded(4321);
  std::map<std::string, int> drawn;
  const int draws = 6000;
  for (int i = 0; i < draws; ++i) {
    TRandomGenerator expected;
    expected.SetSeed(RandomGenerator.Seed());
    const int index = expected.NextInt(3);
    const TTransferFunction* function = choice.Draw();
    ASSERT_EQ(function->Name, names[static_cast<std::size_t>(index)]);
    ASSERT_EQ(RandomGenerator.Seed(), expected.Seed());
    ++drawn[function->Name];
  }
  for (const std::string& name : names) EXPECT_NEAR(drawn[name], draws / 3, draws / 20) << name;
}

// New nodes, splits and mutations draw from their population's choice; a
// genotype without a population draws from Classic.
TEST_F(BuildingBlocks, NodesDrawFromTheirPopulationsChoice) {
  TTestPopulation population;
  population.TransferFunctionChoice = TTransferFunctionChoice::Named({"Triangle"});
  TTransferFunction* triangle = TransferFunctionList->FindByName("Triangle");
  auto genotype = GenotypeFromText(population, "I 0\nO 1\nC 0 : 0 -> 1 0.7");
  TSeededRandom seeded(99);
  EXPECT_EQ(TNode(genotype.get()).TransferFunction, triangle);
  genotype->FindNode(1)->SetRandomTransferFunction();
  EXPECT_EQ(genotype->FindNode(1)->TransferFunction, triangle);
  const TNode* split = genotype->FindConnect(0)->MutateSplit();
  ASSERT_NE(split, nullptr);
  EXPECT_EQ(split->TransferFunction, triangle);

  TGenotype orphan(nullptr);
  for (int i = 0; i < 50; ++i) {
    const std::string name = TNode(&orphan).TransferFunction->Name;
    ASSERT_TRUE(name == "Sigmoid" || name == "Gaussian") << name;
  }
}

}  // namespace
