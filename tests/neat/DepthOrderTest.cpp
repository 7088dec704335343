// Activation in depth order: a network without a cycle is computed in one
// pass, each node after the nodes that feed it; a network with a cycle keeps
// the passes in the order of node IDs.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "uGenotypeText.h"
#include "uNeatClasses.h"
#include "uTransferFunctionClasses.h"

namespace {

class DepthOrderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterAllTransferFunctions();
    Population.ActivationIterations = 4;
    Population.ActivationOrder = aoDepth;
  }

  std::vector<std::int32_t> Order(const TGenotype& genotype) const {
    std::vector<std::int32_t> ids;
    for (const TNode* node : genotype.NodeEvaluationList) ids.push_back(node->ID);
    return ids;
  }

  // Output 0 after Iterate(-1) with these inputs, and the passes it ran.
  double Output(TGenotype& genotype, const std::vector<double>& inputs, int* passes = nullptr) {
    int mid = 0;
    TNEATPopulation& population = genotype.Population();
    population.GenotypeIterationEvent = true;
    population.OnGenotypeIteration = [&](TNEATPopulation&, TGenotype&, TIterationState state) {
      if (state == isMidIterations) ++mid;
    };
    genotype.ResetValues();
    for (double input : inputs) genotype.AddInputValue(input);
    genotype.Iterate(-1);
    population.GenotypeIterationEvent = false;
    population.OnGenotypeIteration = nullptr;
    if (passes) *passes = mid;
    return genotype.GetOutputValue(0);
  }

  TTestPopulation Population;
};

// The bias and x feed a Sine node whose ID comes after the output's, as a
// split makes it, so ID order needs a second pass to reach the output.
constexpr const char* SineBehindTheOutput = R"(
  I 0
  I 1
  O 2 Linear
  H 3 Sine 50
  C 0 : 1 -> 3 0.5
  C 1 : 3 -> 2 1
  C 2 : 0 -> 2 0.25)";

TEST_F(DepthOrderTest, ANetworkWithoutACycleRunsOnePassInDepthOrder) {
  auto genotype = GenotypeFromText(Population, SineBehindTheOutput);
  EXPECT_TRUE(genotype->SinglePass);
  EXPECT_EQ(Order(*genotype), (std::vector<std::int32_t>{0, 1, 3, 2}));
  int passes = 0;
  // Hidden: sin(pi x 0.5 x 0.5) = sqrt(2) / 2; output: that + 0.25 x 1.
  EXPECT_DOUBLE_EQ(Output(*genotype, {1, 0.5}, &passes), std::sqrt(0.5) + 0.25);
  EXPECT_EQ(passes, 1);
  // More passes, asked for explicitly, compute the same values.
  genotype->Iterate(3);
  EXPECT_DOUBLE_EQ(genotype->GetOutputValue(0), std::sqrt(0.5) + 0.25);
}

TEST_F(DepthOrderTest, TheDefaultOrderKeepsItsPasses) {
  Population.ActivationOrder = aoNodeID;
  auto genotype = GenotypeFromText(Population, SineBehindTheOutput);
  EXPECT_FALSE(genotype->SinglePass);
  EXPECT_EQ(Order(*genotype), (std::vector<std::int32_t>{0, 1, 2, 3}));
  int passes = 0;
  Output(*genotype, {1, 0.5}, &passes);
  EXPECT_EQ(passes, 4);
  genotype->ResetValues();
  genotype->AddInputValue(1);
  genotype->AddInputValue(0.5);
  genotype->Iterate(1);
  // The output was computed before the hidden node: only the bias reached it.
  EXPECT_EQ(genotype->GetOutputValue(0), 0.25);
}

// Depth is where a node's inputs come from, not its YPos: node 2 sits nearer
// the inputs than node 3, which feeds it.
TEST_F(DepthOrderTest, TheOrderFollowsTheLinksRatherThanTheLayers) {
  auto genotype = GenotypeFromText(Population, R"(
    I 0
    O 1 Linear
    H 2 Linear 25
    H 3 Linear 75
    C 0 : 0 -> 3 0.5
    C 1 : 3 -> 2 0.5
    C 2 : 2 -> 1 1)");
  EXPECT_TRUE(genotype->SinglePass);
  EXPECT_EQ(Order(*genotype), (std::vector<std::int32_t>{0, 3, 2, 1}));
  EXPECT_DOUBLE_EQ(Output(*genotype, {0.8}), 0.8 * 0.5 * 0.5);
}

// Of the nodes ready at once, the one nearest the inputs goes first, then
// the lower ID.
TEST_F(DepthOrderTest, ReadyNodesGoByLayerThenID) {
  auto genotype = GenotypeFromText(Population, R"(
    I 0
    O 1 Linear
    H 2 Linear 60
    H 3 Linear 30
    H 4 Linear 60
    C 0 : 0 -> 2 1
    C 1 : 0 -> 3 1
    C 2 : 0 -> 4 1
    C 3 : 4 -> 1 1
    C 4 : 2 -> 1 1
    C 5 : 3 -> 1 1)");
  EXPECT_EQ(Order(*genotype), (std::vector<std::int32_t>{0, 3, 2, 4, 1}));
}

struct TCycleCase {
  const char* Name;
  const char* Links;
};

class DepthOrderCycleTest : public DepthOrderTest,
                            public ::testing::WithParamInterface<TCycleCase> {};

// A cycle (a self-link, a loop through two nodes) or a delay line needs the
// recurrent passes: the network computes exactly as in ID order.
TEST_P(DepthOrderCycleTest, KeepsTheRecurrentPassesInIDOrder) {
  const std::string text = std::string(R"(
    I 0
    I 1
    O 2 Sine
    H 3 Sine 50
    H 4 Cosine 75
    C 0 : 1 -> 3 0.7
    C 1 : 3 -> 4 1.3
    C 2 : 4 -> 2 -0.9
    C 3 : 0 -> 2 0.2
)") + GetParam().Links;
  auto genotype = GenotypeFromText(Population, text);
  EXPECT_FALSE(genotype->SinglePass);
  EXPECT_EQ(Order(*genotype), (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
  int passes = 0;
  const double depth = Output(*genotype, {1, 0.3}, &passes);
  EXPECT_EQ(passes, 4);

  TTestPopulation byID;
  byID.ActivationIterations = 4;
  auto same = GenotypeFromText(byID, text);
  EXPECT_EQ(depth, Output(*same, {1, 0.3}));
}

INSTANTIATE_TEST_SUITE_P(Cycles, DepthOrderCycleTest,
                         ::testing::Values(TCycleCase{"SelfLink", "C 4 : 3 -> 3 0.4"},
                                           TCycleCase{"TwoNodes", "C 4 : 4 -> 3 0.4"},
                                           TCycleCase{"ThroughTheOutput", "C 4 : 2 -> 3 0.4"},
                                           TCycleCase{"Delay", "C 4 : 1 -> 4 0.4 d=1"}),
                         [](const auto& test) { return std::string(test.param.Name); });

// The order is decided when the network is prepared: a link added later
// makes it a cycle only once it is prepared again.
TEST_F(DepthOrderTest, TheOrderIsFixedWhenTheNetworkIsPrepared) {
  auto genotype = GenotypeFromText(Population, SineBehindTheOutput);
  ASSERT_TRUE(genotype->SinglePass);
  genotype->AddConnect(3, 3, 0.5);
  EXPECT_TRUE(genotype->SinglePass);
  genotype->PreparePhenotype();
  EXPECT_FALSE(genotype->SinglePass);
  genotype->ClearGenes();
  EXPECT_FALSE(genotype->SinglePass);
}

}  // namespace
