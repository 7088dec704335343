// Transfer functions and their registry.
#include <gtest/gtest.h>

#include <cmath>

#include "uGenotypeText.h"
#include "uNEATRandom.h"
#include "uNeatClasses.h"

namespace {

// Checks the transfer functions from the formula up to the node that uses them: values at chosen
// sums, the registry that finds and draws functions by name or at random, and the gathering of a
// node's inputs as sum or product. The registry is shared state, so the random-choice test
// registers the Gaussian before it counts. Misuse is expected to raise EAssertionFailed with an
// exact message.
struct TFormulaCase {
  double Sum;
  double Sigmoid;
  double Gaussian;
};

class TransferFunctionFormula : public ::testing::TestWithParam<TFormulaCase> {};

TEST_P(TransferFunctionFormula, ToTwoPlaces) {
  const TFormulaCase& c = GetParam();
  EXPECT_NEAR(TTransferFunctionSigmoid::Evaluate(c.Sum), c.Sigmoid, 0.005);
  EXPECT_NEAR(TTransferFunctionGaussian::Evaluate(c.Sum), c.Gaussian, 0.005);
  // At sum 1 the tolerance of 0.005 would also accept -1 or slightly less; this line demands that
  // the value stays strictly above -1.
  EXPECT_GT(TTransferFunctionGaussian::Evaluate(c.Sum), -1.0);
}

INSTANTIATE_TEST_SUITE_P(Sums, TransferFunctionFormula,
                         ::testing::Values(TFormulaCase{0, 0, 1}, TFormulaCase{0.1, 0.24, 0.88},
                                           TFormulaCase{0.5, 0.84, -0.58}, TFormulaCase{1, 0.99, -1.00},
                                           TFormulaCase{-1, -0.99, -1.00}));

TEST(TransferFunction, ExtendedPrecisionDiffersFromDouble) {
  // The slope and the expression are held in long double; computing in
  // double gives other last bits for some sums, which would change pixels.
  int differing = 0;
  // Sum 0 is left out because both ways give exactly 0 there. The rest run from 0.000731 to about
  // 1.46.
  for (int i = 1; i < 2000; ++i) {
    const double sum = i * 0.000731;
    const double inDouble = 2.0 / (1.0 + std::exp(-4.924273 * sum)) - 1.0;
    if (inDouble != TTransferFunctionSigmoid::Evaluate(sum)) ++differing;
  }
  EXPECT_GT(differing, 0);
}

TEST(TransferFunction, RegistryRefusesADuplicateNameInAnyCase) {
  try {
    RegisterTransferFunction("Main", "sigmoid", std::make_unique<TTransferFunctionSigmoid>());
    FAIL();
  } catch (const EAssertionFailed& error) {
    // The message quotes the name as it was passed, in lower case, not the registered "Sigmoid".
    // Its spelling is part of what is compared.
    EXPECT_EQ(error.Message(), "There is allready a transferfunction named sigmoid!");
    EXPECT_EQ(error.UnitName(), "uTransferFunctionClasses");
  }
  // The refused call must leave the first entry as it was.
  EXPECT_EQ((*TransferFunctionList)[0]->Name, "Sigmoid");
  EXPECT_EQ(TransferFunctionList->FindByName("SIGMOID"), (*TransferFunctionList)[0]);
  EXPECT_EQ(TransferFunctionList->FindByName("Tanh"), nullptr);
}

TEST(TransferFunction, BaseClassMustBeOverridden) {
  TTestPopulation population;
  auto genotype = GenotypeFromText(population, "I 0");
  // The base class can be instantiated, so a missing override shows only when CalculateValue is
  // called.
  TTransferFunction base;
  try {
    base.CalculateValue(*genotype->NodeList[0]);
    FAIL();
  } catch (const EAssertionFailed& error) {
    EXPECT_EQ(error.Message(), "TTransferFunction must override CalculateValue!");
  }
}

TEST(TransferFunction, RandomChoiceIsUniformOverTheRegistry) {
  RegisterGaussianTransferFunction();
  TSeededRandom seed(99);
  int gaussian = 0;
  const int draws = 4000;
  for (int i = 0; i < draws; ++i)
    if (TNEATPopulation::GetRandomTransferFunction()->Name == "Gaussian") ++gaussian;
  // With two functions registered, about 2000 of the 4000 draws should be Gaussian. The margin of
  // 200 is over six standard deviations (about 32 each), and a third registered function would
  // break the expectation.
  EXPECT_NEAR(gaussian, draws / 2, draws / 20);
}

TEST(TransferFunction, SumAndProductOverIncomingLinks) {
  TTestPopulation population;
  auto genotype = GenotypeFromText(population, R"(
    I 0
    I 1
    I 2
    O 3
    C 0 : 0 -> 3 1
    C 1 : 1 -> 3 1
    C 2 : 2 -> 3 1 d=1)");
  TNode& output = *genotype->FindNode(3);
  auto setInputs = [&](double a, double b, double c) {
    // Resetting comes first so that a value left in the delayed link by one check does not reach
    // the next.
    genotype->ResetValues();
    genotype->SetInputValue(0, a);
    genotype->SetInputValue(1, b);
    genotype->SetInputValue(2, c);
  };

  setInputs(2, 0, 3);
  EXPECT_EQ(TTransferFunction::GetMul(output), 0);
  // The product stopped at the zero, so the delayed third link never advanced.
  EXPECT_EQ(genotype->FindConnect(2)->DelayBuffer[1], 0);

  // No input is 0 here, yet the product is; the first two alone would give 1e10.
  setInputs(1e5, 1e5, 1);
  EXPECT_EQ(TTransferFunction::GetMul(output), 0);

  setInputs(0.25, 0.5, 1);
  // 0.25 + 0.5 + 0, all exact in binary, so the comparison needs no tolerance.
  EXPECT_EQ(TTransferFunction::GetSum(output), 0.75);  // the delayed link delivers 0 first

  // GetSum does not skip a disabled incoming link; it raises an error.
  genotype->FindConnect(1)->Enabled = false;
  try {
    TTransferFunction::GetSum(output);
    FAIL();
  } catch (const EAssertionFailed& error) {
    EXPECT_EQ(error.Message(), "Connection is not enabled!");
  }
}

TEST(TransferFunction, NodeWithoutFunction) {
  TTestPopulation population;
  auto genotype = GenotypeFromText(population, "I 0\nO 1");
  // Nodes read from text get a function by default, so it has to be taken away by hand.
  genotype->FindNode(1)->TransferFunction = nullptr;
  try {
    genotype->Iterate(1);
    FAIL();
  } catch (const EAssertionFailed& error) {
    EXPECT_EQ(error.Message(), "The node has no transfer function assigned!");
  }
}

}  // namespace
