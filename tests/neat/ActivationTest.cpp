// Running genotypes as networks.
#include <gtest/gtest.h>

#include <vector>

#include "uGenotypeText.h"
#include "uNeatClasses.h"

namespace {

class ActivationTest : public ::testing::Test {
 protected:
  // New for each test, so settings and handlers changed in one test do not reach another.
  TTestPopulation Population;
};

TEST_F(ActivationTest, OneLinkOneIteration) {
  auto genotype = GenotypeFromText(Population, "I 0\nO 1 Sigmoid\nC 0 : 0 -> 1 1");
  genotype->ResetValues();
  genotype->AddInputValue(0.5);
  genotype->Iterate(1);
  EXPECT_EQ(genotype->GetOutputValue(0), TTransferFunctionSigmoid::Evaluate(0.5));
  // The exact check above uses the function itself and would follow any change to it. This one
  // fixes its steepness: a plain logistic function gives about 0.62 at 0.5.
  EXPECT_NEAR(genotype->GetOutputValue(0), 0.84, 0.005);
}

TEST_F(ActivationTest, HiddenNodeAfterTheOutputNeedsASecondPass) {
  auto genotype = GenotypeFromText(Population, R"(
    I 0
    O 1
    H 2
    C 0 : 0 -> 2 1
    C 1 : 2 -> 1 1)");
  genotype->ResetValues();
  genotype->AddInputValue(1.0);
  genotype->Iterate(1);
  // The output's one link starts at node 2, which had no value yet when the output was evaluated
  // in this pass.
  EXPECT_EQ(genotype->GetOutputValue(0), 0.0);
  // The input value survives the reset, so it is not added again before the two passes.
  genotype->ResetValues();
  genotype->Iterate(2);
  EXPECT_EQ(genotype->GetOutputValue(0), TTransferFunctionSigmoid::Evaluate(TTransferFunctionSigmoid::Evaluate(1.0)));
}

TEST_F(ActivationTest, IterationCountFromTheSetting) {
  struct TCase {
    int Setting;
    int MaxNodeDepth;
    int ExpectedPasses;  // -1: fails
  };
  // Setting 0 takes the passes from the depth, as MaxNodeDepth - 1: depth 3 gives 2, and depth 1
  // gives 0, which is refused. A positive setting is used as it stands, so {1, 9, 1} runs one pass
  // in spite of the depth.
  const TCase cases[] = {{0, 3, 2}, {0, 1, -1}, {4, 2, 4}, {1, 9, 1}};
  for (const TCase& c : cases) {
    auto genotype = GenotypeFromText(Population, "I 0\nO 1\nC 0 : 0 -> 1 1");
    // Written by hand after the preparation, so that the case and not the small network decides
    // the depth.
    genotype->MaxNodeDepth = c.MaxNodeDepth;
    Population.ActivationIterations = c.Setting;
    Population.GenotypeIterationEvent = true;
    int midEvents = 0;
    Population.OnGenotypeIteration = [&](TNEATPopulation&, TGenotype&, TIterationState state) {
      // The mid event comes once for each counted pass, which makes the number of passes visible
      // from outside.
      if (state == isMidIterations) ++midEvents;
    };
    if (c.ExpectedPasses < 0) {
      try {
        // An argument of -1 means that the population's setting decides.
        genotype->Iterate(-1);
        FAIL();
      } catch (const EAssertionFailed& error) {
        EXPECT_EQ(error.Message(), "At least 1 iteration is required!");
      }
    } else {
      genotype->Iterate(-1);
      EXPECT_EQ(midEvents, c.ExpectedPasses) << "setting " << c.Setting << ", depth " << c.MaxNodeDepth;
    }
  }
}

TEST_F(ActivationTest, ExplicitZeroCountFails) {
  auto genotype = GenotypeFromText(Population, "I 0\nO 1");
  // Unlike a setting of 0, an explicit 0 is not replaced by a number taken from the depth.
  EXPECT_THROW(genotype->Iterate(0), EAssertionFailed);
}

TEST_F(ActivationTest, RelaxationStopsAtTheFirstSettledPass) {
  auto genotype = GenotypeFromText(Population, R"(
    I 0
    O 1
    H 2
    C 0 : 0 -> 2 1
    C 1 : 2 -> 1 1)");
  // As a setting, -1 means to run until the values settle, with no fixed number of passes.
  Population.ActivationIterations = -1;
  Population.GenotypeIterationEvent = true;
  std::vector<TIterationState> events;
  Population.OnGenotypeIteration = [&](TNEATPopulation&, TGenotype&, TIterationState state) { events.push_back(state); };
  genotype->ResetValues();
  genotype->AddInputValue(1.0);
  genotype->Iterate(-1);
  // Pass 1 sets the hidden node, pass 2 the output, pass 3 changes nothing
  // and ends the loop before its event.
  const std::vector<TIterationState> expected{isPreIterations, isMidIterations, isMidIterations, isPostIterations};
  EXPECT_EQ(events, expected);
  EXPECT_TRUE(genotype->IsRelaxed());
}

TEST_F(ActivationTest, EventsNeedTheSettingAndAHandler) {
  auto genotype = GenotypeFromText(Population, "I 0\nO 1");
  int events = 0;
  Population.OnGenotypeIteration = [&](TNEATPopulation&, TGenotype&, TIterationState) { ++events; };
  // First a handler without the setting, then the setting without a handler; neither may raise an
  // event.
  genotype->Iterate(1);
  EXPECT_EQ(events, 0);
  Population.GenotypeIterationEvent = true;
  Population.OnGenotypeIteration = nullptr;
  genotype->Iterate(1);
  EXPECT_EQ(events, 0);
}

TEST_F(ActivationTest, UnpreparedGenotypeCannotIterate) {
  // Built by hand because GenotypeFromText hands back a genotype that is already prepared.
  TGenotype genotype(&Population);
  genotype.AddNode(0);
  try {
    genotype.Iterate(1);
    FAIL();
  } catch (const EAssertionFailed& error) {
    EXPECT_EQ(error.Message(), "The phenotype hasn't been prepared, can't iterate!");
  }
}

TEST_F(ActivationTest, ChangesAfterPreparationAreSeenOnlyOnTheNextPreparation) {
  auto genotype = GenotypeFromText(Population, "I 0\nO 1\nC 0 : 0 -> 1 1");
  genotype->AddConnect(1, 1, 1.0);  // not wired yet
  genotype->ResetValues();
  genotype->AddInputValue(0.5);
  genotype->Iterate(2);
  // Had the new self-link been wired, the second pass would have added the first output to 0.5 and
  // given a higher value.
  EXPECT_EQ(genotype->GetOutputValue(0), TTransferFunctionSigmoid::Evaluate(0.5));

  // Switching off a wired link makes Iterate refuse to run until the phenotype is prepared again.
  genotype->FindConnect(0)->Enabled = false;
  EXPECT_THROW(genotype->Iterate(1), EAssertionFailed);
  genotype->PreparePhenotype();
  EXPECT_NO_THROW(genotype->Iterate(1));
}

TEST_F(ActivationTest, LinksWithAMissingEndAreLeftOut) {
  auto genotype = GenotypeFromText(Population, "I 0\nO 1\nC 0 : 0 -> 1 1\nC 1 : 5 -> 1 1\nC 2 : 0 -> 8 1");
  // Link 1 starts at node 5 and link 2 ends at node 8, neither of which exists, so link 0 alone
  // reaches the output.
  EXPECT_EQ(genotype->FindNode(1)->IncomingConnects.Count(), 1);
}

TEST_F(ActivationTest, ResetKeepsInputsSoRunsRepeat) {
  // The self-link and the delayed link carry values from pass to pass, so anything the reset left
  // behind in them would change the second run.
  auto genotype = GenotypeFromText(Population, R"(
    I 0
    O 1
    H 2
    C 0 : 0 -> 2 0.7
    C 1 : 2 -> 1 -1.3
    C 2 : 1 -> 1 0.4
    C 3 : 0 -> 1 0.2 d=2)");
  genotype->ResetValues();
  genotype->AddInputValue(0.9);
  genotype->Iterate(5);
  const double first = genotype->GetOutputValue(0);
  genotype->ResetValues();
  // With the cursor back at 0, the next AddInputValue starts again at the first input.
  EXPECT_EQ(genotype->InputCursor, 0);
  EXPECT_EQ(genotype->FindNode(0)->Value, 0.9);
  genotype->Iterate(5);
  EXPECT_EQ(genotype->GetOutputValue(0), first);
}

TEST_F(ActivationTest, SelfLinkDeliversThePreviousPass) {
  auto genotype = GenotypeFromText(Population, "I 0\nO 1\nC 0 : 0 -> 1 1\nC 1 : 1 -> 1 1");
  genotype->ResetValues();
  genotype->AddInputValue(0.5);
  genotype->Iterate(1);
  const double afterOne = genotype->GetOutputValue(0);
  EXPECT_EQ(afterOne, TTransferFunctionSigmoid::Evaluate(0.5));
  // There is no reset in between, so the self-link now delivers the output of the first call on
  // top of the input's 0.5.
  genotype->Iterate(1);
  EXPECT_EQ(genotype->GetOutputValue(0), TTransferFunctionSigmoid::Evaluate(0.5 + afterOne));
}

TEST_F(ActivationTest, DelayLineReturnsValuesDelayPlusOneCallsLater) {
  struct TCase {
    int Delay;
    std::vector<double> Expected;
  };
  // The value is 1.0 times the weight 0.5. Delay 2 gives three zeros before it and delay 5 gives
  // six, but delay 0 passes it on at the first call.
  const TCase cases[] = {{0, {0.5, 0.5, 0.5}}, {2, {0, 0, 0, 0.5, 0.5}}, {5, {0, 0, 0, 0, 0, 0, 0.5}}};
  for (const TCase& c : cases) {
    auto genotype = GenotypeFromText(Population, "I 0\nO 1\nC 0 : 0 -> 1 0.5");
    TConnect& link = *genotype->FindConnect(0);
    link.SetDelay(c.Delay);
    genotype->SetInputValue(0, 1.0);
    // Cleared after the delay and the input are set, so that the calls below start from an empty
    // line.
    link.ClearDelayBuffer();
    for (std::size_t call = 0; call < c.Expected.size(); ++call)
      EXPECT_EQ(link.Transmit(), c.Expected[call]) << "delay " << c.Delay << ", call " << call;
  }
}

TEST_F(ActivationTest, PreparationListsInputsAndOutputsInIdOrder) {
  // The ids are given out of order, so lists in text order would fail: inputs 3, 1 must become 1,
  // 3 and outputs 5, 2 must become 2, 5.
  auto genotype = GenotypeFromText(Population, "O 5\nI 3\nH 4\nI 1\nO 2");
  ASSERT_EQ(genotype->InputNodes.Count(), 2);
  EXPECT_EQ(genotype->InputNodes[0]->ID, 1);
  EXPECT_EQ(genotype->InputNodes[1]->ID, 3);
  ASSERT_EQ(genotype->OutputNodes.Count(), 2);
  EXPECT_EQ(genotype->OutputNodes[0]->ID, 2);
  EXPECT_EQ(genotype->NodeEvaluationList.Count(), 5);
  EXPECT_TRUE(genotype->PhenotypePrepared);
}

}  // namespace
