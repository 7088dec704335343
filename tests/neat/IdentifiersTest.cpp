// Node IDs, innovation numbers, the two registries and the random draws.
#include <gtest/gtest.h>

#include "DrawPinning.h"
#include "uGenotypeText.h"
#include "uNEATRandom.h"
#include "uNeatClasses.h"

namespace {

// gtest builds a new fixture object for each test, so counters, registries and settings start from
// their defaults every time. Population is declared before Seed, so it is built first and
// destroyed last.
class IdentifiersTest : public ::testing::Test {
 protected:
  TTestPopulation Population;
  TSeededRandom Seed{2024};
};

TEST_F(IdentifiersTest, SameLinkInOneBreedingSharesItsNumber) {
  auto first = GenotypeFromText(Population, "I 2\nO 9");
  auto second = GenotypeFromText(Population, "I 2\nO 9");
  // The weight plays no part in the match: both links run 2 -> 9, so the second call finds the
  // first link's entry although the weights are 1.0 and -1.0.
  const int a = first->AddConnect(2, 9, 1.0)->InnovationID;
  const int b = second->AddConnect(2, 9, -1.0)->InnovationID;
  EXPECT_EQ(a, b);
  ASSERT_EQ(Population.InnovationList.Count(), 1);
  // The registry holds a pointer to the first genotype's own link, not a copy. The second link
  // gets the number but no entry.
  EXPECT_EQ(Population.InnovationList[0], first->FindConnect(a));

  // A new breeding forgets the registry.
  Population.ClearInnovations();
  auto third = GenotypeFromText(Population, "I 2\nO 9");
  // Clearing empties the list but leaves the counter where it was, so the same link gets a higher
  // number.
  EXPECT_GT(third->AddConnect(2, 9, 1.0)->InnovationID, a);
}

TEST_F(IdentifiersTest, RegistryComparesTheDelayALinkHoldsNow) {
  auto genotype = GenotypeFromText(Population, "I 0\nO 1");
  TConnect* registered = genotype->AddConnect(0, 1, 1.0);
  // The link was registered with delay 0. Since the entry points to the live link, this change
  // also changes what later lookups compare with: the probe fails to match at delay 0 and matches
  // at 3.
  registered->SetDelay(3);
  TConnect probe(genotype.get());
  probe.TailNodeID = 0;
  probe.HeadNodeID = 1;
  const int fresh = Population.GetConnectInnovation(&probe);
  EXPECT_NE(fresh, registered->InnovationID);
  probe.SetDelay(3);
  EXPECT_EQ(Population.GetConnectInnovation(&probe), registered->InnovationID);
  // The probe and the genotype are destroyed before Population, so the list of link pointers is
  // emptied while both still exist.
  Population.ClearInnovations();
}

TEST_F(IdentifiersTest, NumberingWithoutALinkRegistersNothing) {
  Population.NextInnovation = 10;
  // Null skips the lookup and simply takes the counter's value, then moves it on by one: 10, then
  // 11.
  EXPECT_EQ(Population.GetConnectInnovation(nullptr), 10);
  EXPECT_EQ(Population.GetConnectInnovation(nullptr), 11);
  EXPECT_TRUE(Population.InnovationList.Empty());
}

TEST_F(IdentifiersTest, SameSplitSharesTheNodeAndBothLinks) {
  auto genotype = GenotypeFromText(Population, "I 0\nO 1\nC 3 : 0 -> 1 1");
  const int nodeBefore = Population.NextNodeID;
  const int innovationBefore = Population.NextInnovation;
  TSplitInnovation& first = Population.FindSplitInnovation(*genotype->FindConnect(3));
  TSplitInnovation& second = Population.FindSplitInnovation(*genotype->FindConnect(3));
  // The second call returns the same record object and only raises its SplitCount, so one node
  // number and two innovation numbers are used up, not two and four.
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(first.SplitCount, 2);
  EXPECT_EQ(first.ConnectInnovation, 3);
  EXPECT_EQ(first.NodeID, nodeBefore);
  EXPECT_EQ(first.InConnectInnovation, innovationBefore);
  EXPECT_EQ(first.OutConnectInnovation, innovationBefore + 1);
  EXPECT_EQ(Population.NextNodeID, nodeBefore + 1);
  EXPECT_EQ(Population.NextInnovation, innovationBefore + 2);

  Population.ClearSplitInnovations();
  // With the record gone, the same link gets the next node number, because clearing does not turn
  // the counter back.
  EXPECT_EQ(Population.FindSplitInnovation(*genotype->FindConnect(3)).NodeID, nodeBefore + 1);
}

TEST_F(IdentifiersTest, CountersAfterTheInitialPopulation) {
  Population.PopulationSize = 3;
  Population.InputNodeCount = 7;
  Population.OutputNodeCount = 1;
  Population.CreateInitialPopulation();
  // The three genotypes share one numbering: 7 inputs and 1 output take node numbers 0 to 7 and
  // innovation numbers 0 to 6, however large the population is.
  EXPECT_EQ(Population.NextInnovation, 7);
  EXPECT_EQ(Population.NextNodeID, 8);
}

TEST_F(IdentifiersTest, SurvivalThresholdMustLieStrictlyBetweenZeroAndOne) {
  for (double bad : {0.0, 1.0, -0.5, 1.5}) {
    try {
      Population.SetSurvivalThreshold(bad);
      FAIL() << bad;
    } catch (const EAssertionFailed& error) {
      EXPECT_EQ(error.Message(), "SurvivalThreshold must be between 0 and 1");
    }
    // A rejected value must not be stored; 0.4 is the default that was there before.
    EXPECT_EQ(Population.SurvivalThreshold(), 0.4);
  }
  Population.SetSurvivalThreshold(0.999);
  EXPECT_EQ(Population.SurvivalThreshold(), 0.999);
}

TEST_F(IdentifiersTest, DefaultsOfTheSettings) {
  EXPECT_EQ(Population.PopulationSize, 150);
  EXPECT_EQ(Population.SelectionType, stSpecies);
  EXPECT_EQ(Population.TournamentRange, 2 * Population.TournamentSize);
  EXPECT_EQ(Population.ActivationIterations, 1);
  EXPECT_TRUE(Population.Stopped);
  EXPECT_FALSE(Population.Running);
}

TEST_F(IdentifiersTest, RandomWeightStaysInsideTheMagnitude) {
  Population.InitialWeightMagnitude = 1.5f;
  RandomGenerator.SetSeed(3);
  for (int i = 0; i < 10000; ++i) {
    const double weight = Population.GetRandomWeight();
    // The range is half-open: -1.5 can occur, 1.5 cannot.
    EXPECT_GE(weight, -1.5);
    EXPECT_LT(weight, 1.5);
  }
}

TEST_F(IdentifiersTest, RandomDelayRoundsHalvesToEven) {
  Population.MaxConnectionDelay = 0;
  for (int i = 0; i < 100; ++i) EXPECT_EQ(Population.GetRandomDelay(), 0);

  // Find states whose draw is exactly one half: 2 x 0.5 = 1 stays 1, 5 x 0.5 = 2.5 becomes 2.
  Population.MaxConnectionDelay = 5;
  // The draw is 0.5 when the state after the step is 2^31.
  const std::uint32_t state = SeedBefore(0x80000000u);
  RandomGenerator.SetSeed(state);
  // This case tells the roundings apart: 2.5 goes to 2, where rounding halves up would give 3. The
  // 1.5 case below rules out rounding halves down.
  EXPECT_EQ(Population.GetRandomDelay(), 2);
  Population.MaxConnectionDelay = 3;
  RandomGenerator.SetSeed(state);
  EXPECT_EQ(Population.GetRandomDelay(), 2);  // 1.5 rounds to 2
}

TEST_F(IdentifiersTest, RandomTransferFunctionNeedsARegistry) {
  // Moving the global pointer out leaves it null, which is the first precondition tested; an empty
  // list is the second.
  auto saved = std::move(TransferFunctionList);
  try {
    TNEATPopulation::GetRandomTransferFunction();
    // ADD_FAILURE carries on where FAIL would return, so the saved list is still put back at the
    // end.
    ADD_FAILURE();
  } catch (const EAssertionFailed& error) {
    EXPECT_EQ(error.Message(), "The TransferFunctionList hasn't been created!");
  }
  TransferFunctionList = std::make_unique<TTransferFunctionList>();
  try {
    TNEATPopulation::GetRandomTransferFunction();
    ADD_FAILURE();
  } catch (const EAssertionFailed& error) {
    EXPECT_EQ(error.Message(), "There are no registered transfer functions!");
  }
  TransferFunctionList = std::move(saved);
}

}  // namespace
