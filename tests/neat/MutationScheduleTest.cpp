// The mutation schedule: how Mutate chooses its step, where the fixed
// probabilities and the chance settings put their boundaries, and what many
// steps in a row leave behind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "DrawPinning.h"
#include "uMutationTestSupport.h"

namespace {

// ---------------------------------------------------------------------------
// Choosing the step

TEST_F(MutationTest, StepIsChosenByTwoDraws) {
  // One output node without links: adding makes a self-link from 4 draws, the
  // split step finds nothing and draws nothing, the weight step draws once
  // for the toggle and once for the node.
  struct TCase {
    const char* Name;
    std::function<bool(TRandomGenerator&)> Draws;
    int DrawCount;
    int LinkCount;
  };
  const std::vector<TCase> cases = {
      {"a draw within ConnectionAddChance adds a link",
       [](TRandomGenerator& g) { return g.NextReal() <= 0.06; }, 1 + 4, 1},
      {"then a draw within ConnectionSplitChance does the split step",
       [](TRandomGenerator& g) { return g.NextReal() > 0.06 && g.NextReal() <= 0.06; }, 2, 0},
      {"otherwise the weight step runs",
       [](TRandomGenerator& g) {
         return g.NextReal() > 0.06 && g.NextReal() > 0.06 && (g.NextReal(), g.NextReal() > 0.005);
       },
       2 + 2, 0},
  };
  for (const TCase& testCase : cases) {
    SCOPED_TRACE(testCase.Name);
    StartOver();
    Population.ConnectionAddChance = 0.06;
    Population.ConnectionSplitChance = 0.06;
    auto genotype = Genotype("O 0");
    const std::uint32_t seed = SeedWhere(testCase.Draws);
    auto pinned = Pin(seed);
    genotype->Mutate();
    EXPECT_EQ(genotype->ConnectList.Count(), testCase.LinkCount);
    EXPECT_EQ(RandomGenerator.Seed(), StateAfterDraws(seed, testCase.DrawCount));
  }
}

// ---------------------------------------------------------------------------
// The fixed probabilities

TEST_F(MutationTest, FixedProbabilitiesSitWhereTheyShould) {
  // Each case pins one draw just below or just above its probability; the
  // draws before it are whatever the seed gives and decide nothing here.
  struct TCase {
    const char* Name;
    double Probability;
    int Position;
    // Runs the operation on a seeded generator; true when the draw's branch
    // was taken.
    std::function<bool(std::uint32_t seed)> Taken;
  };
  const TCase cases[] = {
      {"a link is toggled", 0.025, 2 + 3 + 1,
       [this](std::uint32_t seed) {
         ForceWeightStep();
         Population.ConnectionWeightMutationChance = -1;
         auto genotype = Genotype(WeightFixture);
         const std::string before = genotype->AsText();
         auto pinned = Pin(seed);
         genotype->Mutate();
         return genotype->AsText() != before;
       }},
      {"a node gets a new transfer function", 0.005, 2 + 1 + 1,
       [this](std::uint32_t seed) {
         // Without links the toggle draws nothing more; the output's draw
         // comes first and is followed by a function draw when taken.
         ForceWeightStep();
         auto genotype = Genotype("I 0\nO 1");
         auto pinned = Pin(seed);
         genotype->Mutate();
         const std::uint32_t after = RandomGenerator.Seed();
         EXPECT_TRUE(after == StateAfterDraws(seed, 5) || after == StateAfterDraws(seed, 6));
         return after == StateAfterDraws(seed, 6);
       }},
      {"the first scanned candidate is split", 0.3, 2 + 1,
       [this](std::uint32_t seed) {
         ForceSplitStep();
         auto genotype = Genotype(ScanFixture);
         genotype->FindNode(0)->IsBias = true;
         auto pinned = Pin(seed);
         genotype->Mutate();
         return !genotype->FindConnect(3)->Enabled;
       }},
      {"the first link of a split keeps the old delay", 0.8, 1 + 1,
       [this](std::uint32_t seed) {
         Population.MaxConnectionDelay = 0;
         auto genotype = Genotype(SplitFixture);
         auto pinned = Pin(seed);
         genotype->FindConnect(0)->MutateSplit();
         return genotype->FindConnect(2)->Delay == 2;
       }},
  };
  for (const TCase& testCase : cases) {
    SCOPED_TRACE(testCase.Name);
    StartOver();
    EXPECT_TRUE(
        testCase.Taken(SeedWithDrawAt(testCase.Position, StateJustBelow(testCase.Probability))))
        << "just below";
    StartOver();
    EXPECT_FALSE(
        testCase.Taken(SeedWithDrawAt(testCase.Position, StateJustAbove(testCase.Probability))))
        << "just above";
  }
}

TEST_F(MutationTest, ChanceSettingsIncludeTheirBoundary) {
  // Each case sets its chance to exactly the value its draw will have.
  struct TCase {
    const char* Name;
    int Position;
    std::function<bool(std::uint32_t seed, double chance)> Taken;
  };
  const TCase cases[] = {
      {"ConnectionAddChance", 1,
       [this](std::uint32_t seed, double chance) {
         Population.ConnectionAddChance = chance;
         auto genotype = Genotype("O 0");
         auto pinned = Pin(seed);
         genotype->Mutate();
         return genotype->ConnectList.Count() == 1;
       }},
      {"ConnectionSplitChance", 2,
       [this](std::uint32_t seed, double chance) {
         // The split step finds nothing here and draws nothing; the weight
         // step would draw twice.
         Population.ConnectionAddChance = 0;
         Population.ConnectionSplitChance = chance;
         auto genotype = Genotype("O 0");
         auto pinned = Pin(seed);
         genotype->Mutate();
         return RandomGenerator.Seed() == StateAfterDraws(seed, 2);
       }},
      {"ConnectionWeightMutationChance", 3,
       [this](std::uint32_t seed, double chance) {
         ForceWeightStep();
         Population.ConnectionWeightMutationChance = chance;
         auto genotype = Genotype(WeightFixture);
         auto pinned = Pin(seed);
         genotype->Mutate();
         return genotype->FindConnect(0)->Weight != 0.5;
       }},
      {"ConnectionMutationBigChangeChance", 1,
       [this](std::uint32_t seed, double chance) {
         Population.ConnectionMutationBigChangeChance = chance;
         auto genotype = Genotype("I 0\nO 1\nC 0 : 0 -> 1 0.5");
         auto pinned = Pin(seed);
         genotype->FindConnect(0)->MutateWeight();
         return genotype->FindConnect(0)->Weight ==
                DrawnAt(StateAfterDraws(seed, 1), [&] { return Population.GetRandomWeight(); });
       }},
  };
  const std::uint32_t seed = 1;
  for (const TCase& testCase : cases) {
    SCOPED_TRACE(testCase.Name);
    StartOver();
    TRandomGenerator mirror;
    mirror.SetSeed(seed);
    double draw = 0;
    for (int i = 0; i < testCase.Position; ++i) draw = mirror.NextReal();
    EXPECT_TRUE(testCase.Taken(seed, draw));
  }
}

// ---------------------------------------------------------------------------
// Many steps

TEST_F(MutationTest, RepeatedMutationKeepsTheGenotypeConsistent) {
  Population.ConnectionAddChance = 0.3;
  Population.ConnectionSplitChance = 0.4;
  Population.AllowRecurrentLinks = false;
  Population.MaxConnectionDelay = 3;
  for (std::uint32_t seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    TSeededRandom seeded(seed);
    TGenotype genotype(&Population);
    genotype.BuildInitialNetwork(3, 1);
    Population.NextNodeID = 4;
    Population.NextInnovation = 3;
    for (int step = 0; step < 150; ++step) {
      genotype.Mutate();
      // Every step stands for one breeding.
      Population.ClearGenotypes();
    }
    std::set<std::pair<int, int>> pairs;
    std::set<double> layers;
    for (const TNode* node : genotype.NodeList) {
      EXPECT_TRUE(node->IsValid());
      layers.insert(node->YPos);
    }
    for (const TConnect* connect : genotype.ConnectList) {
      EXPECT_TRUE(connect->IsValid());
      ASSERT_TRUE(genotype.FindNode(connect->TailNodeID) && genotype.FindNode(connect->HeadNodeID));
      EXPECT_FALSE(connect->IsRecurrent()) << connect->InnovationID;
      EXPECT_TRUE(pairs.emplace(connect->TailNodeID, connect->HeadNodeID).second)
          << connect->InnovationID;
      EXPECT_LE(std::abs(connect->Weight), 3.0);
      EXPECT_TRUE(connect->Delay >= 0 && connect->Delay <= 3);
    }
    EXPECT_EQ(genotype.MaxNodeDepth, static_cast<int>(layers.size()));
    EXPECT_GT(genotype.GetHiddenNodeCount(), 0);
    genotype.ClearGenes();
  }
}

}  // namespace
