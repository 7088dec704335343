// Weight mutation: the weight step of Mutate (link weights, the enable
// toggle, new transfer functions) and MutateWeight itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>

#include "DrawPinning.h"
#include "uMutationTestSupport.h"

namespace {

// ---------------------------------------------------------------------------
// Weight step

TEST_F(MutationTest, WeightStepDrawsForEveryLinkEvenDisabledOnes) {
  // Both step chances become -1, which no draw can fall to, so Mutate goes on to the weight step.
  ForceWeightStep();
  Population.ConnectionWeightMutationChance = 0.5;
  auto genotype = Genotype(WeightFixture);
  double perturbation = 0;
  // The lambda replays the draws Mutate will make, in the same order, and gives up on a seed at
  // the first unwanted one. A draw added to or moved within the weight step must be mirrored here,
  // or the seed found no longer leads to the intended case.
  const std::uint32_t seed = SeedWhere([&](TRandomGenerator& g) {
    SkipStepChoice(g);
    if (g.NextReal() <= 0.5) return false;  // link 0 left alone
    // Being chosen costs link 1 its one draw; as it is disabled, no draws for a new weight follow.
    if (g.NextReal() > 0.5) return false;   // link 1 chosen, but disabled
    if (g.NextReal() > 0.5) return false;   // link 2 chosen
    if (g.NextReal() <= 0.1) return false;  // and perturbed
    // Maps a draw from [0, 1) to [-2.5, 2.5). A draw of 0.6 gives +0.5 and a weight of 2.0; 0.9
    // gives +2.0, and 3.5 is clamped to 3.
    perturbation = (2 * g.NextReal() - 1) * 2.5;
    // Above 0.025 no link is toggled, and no index is drawn.
    if (g.NextReal() <= 0.025) return false;
    for (int node = 0; node < 4; ++node)
      if (g.NextReal() <= 0.005) return false;
    return true;
  });
  // Pinned only after the genotype is built, so that the count of draws starts with Mutate's first
  // one.
  auto pinned = Pin(seed);
  genotype->Mutate();

  EXPECT_EQ(genotype->FindConnect(0)->Weight, 0.5);
  EXPECT_EQ(genotype->FindConnect(1)->Weight, -0.5);
  EXPECT_FALSE(genotype->FindConnect(1)->Enabled);
  EXPECT_EQ(genotype->FindConnect(2)->Weight, std::clamp(1.5 + perturbation, -3.0, 3.0));
  // Two for the step choice, three link choices, two for link 2's new weight, one for the toggle
  // and four for the nodes: 12.
  EXPECT_EQ(RandomGenerator.Seed(), StateAfterDraws(seed, 2 + 3 + 2 + 1 + 4));
}

TEST_F(MutationTest, WeightStepTogglesOneDrawnLink) {
  for (int target : {0, 1}) {
    SCOPED_TRACE(target == 0 ? "an enabled link is switched off"
                             : "a disabled link is switched on");
    // Both turns share one population, so the earlier genotype and the ID counters are cleared
    // first.
    StartOver();
    ForceWeightStep();
    Population.ConnectionWeightMutationChance = 0.5;
    auto genotype = Genotype(WeightFixture);
    const std::uint32_t seed = SeedWhere([&](TRandomGenerator& g) {
      SkipStepChoice(g);
      for (int link = 0; link < 3; ++link)
        if (g.NextReal() <= 0.5) return false;
      // The index is drawn only when the toggle chance hits, and it counts disabled links too;
      // otherwise link 1 could not be switched on again.
      if (g.NextReal() > 0.025 || g.NextInt(3) != target) return false;
      for (int node = 0; node < 4; ++node)
        if (g.NextReal() <= 0.005) return false;
      return true;
    });
    auto pinned = Pin(seed);
    genotype->Mutate();

    // With target 0 both links end up off, as link 1 starts disabled; with target 1 both end up
    // on.
    EXPECT_EQ(genotype->FindConnect(0)->Enabled, target != 0);
    EXPECT_EQ(genotype->FindConnect(1)->Enabled, target == 1);
    EXPECT_TRUE(genotype->FindConnect(2)->Enabled);
    EXPECT_EQ(RandomGenerator.Seed(), StateAfterDraws(seed, 2 + 3 + 2 + 4));
  }
}

TEST_F(MutationTest, WeightStepDrawsTransferFunctionsFromTheLastNodeToTheFirst) {
  TTransferFunction* sigmoid = TransferFunctionList->FindByName("Sigmoid");
  TTransferFunction* gaussian = TransferFunctionList->FindByName("Gaussian");
  // Node 3 is last in the list; node 0 is an input, which is drawn for too.
  for (int target : {3, 0}) {
    SCOPED_TRACE(target);
    StartOver();
    ForceWeightStep();
    Population.ConnectionWeightMutationChance = 0.5;
    auto genotype = Genotype(WeightFixture);
    const std::uint32_t seed = SeedWhere([&](TRandomGenerator& g) {
      SkipStepChoice(g);
      for (int link = 0; link < 3; ++link)
        if (g.NextReal() <= 0.5) return false;
      if (g.NextReal() <= 0.025) return false;
      for (int node = 3; node >= 0; --node) {
        // Requires a hit at the target and a miss at each other node, so exactly one function
        // changes.
        if ((g.NextReal() <= 0.005) != (node == target)) return false;
        // The function is drawn right after its node's hit, before the next node's chance. The
        // draw could also return Sigmoid, which would change nothing visible, so the seed must
        // lead to Gaussian.
        if (node == target &&
            g.NextInt(TransferFunctionList->Count()) != TransferFunctionIndex("Gaussian"))
          return false;
      }
      return true;
    });
    auto pinned = Pin(seed);
    genotype->Mutate();

    for (const TNode* node : genotype->NodeList)
      EXPECT_EQ(node->TransferFunction, node->ID == target ? gaussian : sigmoid)
          << "node " << node->ID;
    EXPECT_EQ(RandomGenerator.Seed(), StateAfterDraws(seed, 2 + 3 + 1 + 4 + 1));
  }
}

// ---------------------------------------------------------------------------
// MutateWeight

TEST_F(MutationTest, MutateWeightPerturbsOrReplacesThenClamps) {
  // These float settings are exact in binary, so the test's own double arithmetic can be compared
  // for equality.
  Population.ConnectionMutationBigChangeChance = 0.1;
  Population.WeightPeturbationFactor = 2.5f;
  Population.InitialWeightMagnitude = 5.0f;
  Population.MaxLinkWeight = 3.0f;
  struct TCase {
    const char* Name;
    double Start;
    bool Replace;
    double SecondDrawLow, SecondDrawHigh;
    // Without a value the weight is the unclamped result of the draws.
    std::optional<double> Expected;
  };
  // The ranges for the second draw keep each case on its side of the limit. From 0.2, draws of 0.3
  // to 0.7 move the weight by at most 1; from 2.9, a draw of 0.6 already gives 3.4.
  const TCase cases[] = {
      {"perturbed", 0.2, false, 0.3, 0.7, {}},
      {"replaced by a new weight", 0.2, true, 0.35, 0.65, {}},
      {"a perturbation past the top stops at MaxLinkWeight", 2.9, false, 0.6, 1.0, 3.0},
      {"a perturbation past the bottom stops at -MaxLinkWeight", -2.9, false, 0.0, 0.4, -3.0},
      {"a new weight past the top is clamped too", 0.2, true, 0.9, 1.0, 3.0},
  };
  for (const TCase& testCase : cases) {
    SCOPED_TRACE(testCase.Name);
    StartOver();
    auto genotype = Genotype("I 0\nO 1\nC 0 : 0 -> 1 0");
    TConnect& connect = *genotype->FindConnect(0);
    connect.Weight = testCase.Start;
    double secondDraw = 0;
    const std::uint32_t seed = SeedWhere([&](TRandomGenerator& g) {
      if ((g.NextReal() <= 0.1) != testCase.Replace) return false;
      secondDraw = g.NextReal();
      return secondDraw >= testCase.SecondDrawLow && secondDraw < testCase.SecondDrawHigh;
    });
    auto pinned = Pin(seed);
    connect.MutateWeight();

    const double unclamped =
        testCase.Replace ? (2 * secondDraw - 1) * 5.0 : testCase.Start + (2 * secondDraw - 1) * 2.5;
    EXPECT_EQ(connect.Weight, testCase.Expected.value_or(unclamped));
    // Both ways take two draws, and clamping takes none.
    EXPECT_EQ(RandomGenerator.Seed(), StateAfterDraws(seed, 2));
  }
}

TEST_F(MutationTest, MutateWeightLeavesADisabledLinkAndDrawsNothing) {
  auto genotype = Genotype("I 0\nO 1\nC 0 : 0 -> 1 0.5 off");
  auto pinned = Pin(99);
  genotype->FindConnect(0)->MutateWeight();
  EXPECT_EQ(genotype->FindConnect(0)->Weight, 0.5);
  // The state right after seeding is the seed itself, so finding 99 again shows that nothing was
  // drawn.
  EXPECT_EQ(RandomGenerator.Seed(), 99u);
}

}  // namespace
