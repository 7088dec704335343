// The split step of Mutate: which link it chooses to split, by a scan of few
// links or by random draws among many, with the draws each way makes.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "DrawPinning.h"
#include "uMutationTestSupport.h"

namespace {

// ---------------------------------------------------------------------------
// Split step, fewer than 15 enabled links: a scan in innovation order

TEST_F(MutationTest, ScanDrawsOncePerCandidateAndSplitsTheFirstChosen) {
  // Node 0 is the bias: link 0 is no candidate, nor are the disabled link 1
  // and the zero-weight link 2. Links 3, 4 and 5 are, the self-link 5 too.
  struct TCase {
    const char* Name;
    int ChosenCandidate;  // -1: none
    int SplitInnovation;
    double NewYPos;
    int Depth;
  };
  const std::array<int, 3> candidates = {3, 4, 5};
  const TCase cases[] = {
      {"first candidate chosen", 0, 3, 25, 4},
      {"second candidate chosen", 1, 4, 75, 4},
      {"the self-link is split too; its node joins the output layer", 2, 5, 100, 3},
      {"no candidate chosen", -1, -1, 0, 3},
  };
  for (const TCase& testCase : cases) {
    SCOPED_TRACE(testCase.Name);
    StartOver();
    ForceSplitStep();
    auto genotype = Genotype(ScanFixture);
    genotype->FindNode(0)->IsBias = true;
    const std::string before = genotype->AsText();
    const std::uint32_t seed = SeedWhere([&](TRandomGenerator& g) {
      SkipStepChoice(g);
      const int drawn = testCase.ChosenCandidate < 0 ? 3 : testCase.ChosenCandidate + 1;
      for (int i = 0; i < drawn; ++i)
        if ((g.NextReal() <= 0.3) != (i == testCase.ChosenCandidate)) return false;
      return testCase.ChosenCandidate < 0 || SplitKeepingDelay(g);
    });
    auto pinned = Pin(seed);
    genotype->Mutate();

    if (testCase.ChosenCandidate < 0) {
      EXPECT_EQ(genotype->AsText(), before);
      EXPECT_EQ(RandomGenerator.Seed(), StateAfterDraws(seed, 2 + 3));
    } else {
      ASSERT_EQ(candidates[static_cast<std::size_t>(testCase.ChosenCandidate)],
                testCase.SplitInnovation);
      EXPECT_EQ(RandomGenerator.Seed(),
                StateAfterDraws(seed, 2 + testCase.ChosenCandidate + 1 + 3));
      for (const TConnect* connect : genotype->ConnectList) {
        const bool wasEnabled = connect->InnovationID != 1;
        const bool split = connect->InnovationID == testCase.SplitInnovation;
        EXPECT_EQ(connect->Enabled, wasEnabled && !split) << "link " << connect->InnovationID;
      }
      const TNode* node = genotype->FindNode(5);
      ASSERT_NE(node, nullptr);
      EXPECT_EQ(node->YPos, testCase.NewYPos);
      EXPECT_EQ(genotype->MaxNodeDepth, testCase.Depth);
      EXPECT_EQ(genotype->ConnectList.Count(), 8);
    }
  }
}

// ---------------------------------------------------------------------------
// Split step, 15 or more enabled links: up to 20 random draws

// Inputs 0-3 (0 the bias) and outputs 4-8. Links 0-19 go from every input to
// every output (link 5, from 1 to 4, has weight 0); links 20-39 join the
// outputs pairwise and 40-44 are output self-links, all disabled except the
// recurrent link 20 from 4 to 5. That makes 21 enabled links.
std::string RandomDrawFixture() {
  std::string text = "I 0\nI 1\nI 2\nI 3\n";
  for (int output = 4; output <= 8; ++output) text += "O " + std::to_string(output) + "\n";
  int innovation = 0;
  auto addLink = [&](int tail, int head, const char* rest) {
    text += "C " + std::to_string(innovation) + " : " + std::to_string(tail) + " -> " +
            std::to_string(head) + " " + rest + "\n";
    ++innovation;
  };
  for (int input = 0; input <= 3; ++input)
    for (int output = 4; output <= 8; ++output)
      addLink(input, output, innovation == 5 ? "0" : "0.5");
  for (int tail = 4; tail <= 8; ++tail)
    for (int head = 4; head <= 8; ++head)
      if (tail != head) addLink(tail, head, innovation == 20 ? "0.5" : "0.5 off");
  for (int output = 4; output <= 8; ++output) addLink(output, output, "0.5 off");
  return text;
}

enum TDrawnLink { dlBias, dlZeroWeight, dlSplittable, dlRecurrent, dlDisabled };

TDrawnLink DrawnLinkKind(int innovation) {
  if (innovation < 5) return dlBias;
  if (innovation == 5) return dlZeroWeight;
  if (innovation < 20) return dlSplittable;
  if (innovation == 20) return dlRecurrent;
  return dlDisabled;
}

TEST_F(MutationTest, RandomDrawsPassOverDisabledLinksAndStopAtTheFirstEnabled) {
  struct TCase {
    const char* Name;
    std::vector<TDrawnLink> Drawn;
    // The draw after the last is splittable, to show that it is not made.
    bool SplittableNext;
  };
  const TCase cases[] = {
      {"a splittable link is split at once", {dlSplittable}, false},
      {"disabled links are drawn past", {dlDisabled, dlDisabled, dlSplittable}, false},
      {"an enabled link from the bias ends the step", {dlDisabled, dlBias}, true},
      {"an enabled zero-weight link ends the step", {dlZeroWeight}, true},
      {"an enabled recurrent link ends the step", {dlRecurrent}, true},
      {"twenty draws at most", std::vector<TDrawnLink>(20, dlDisabled), true},
  };
  const std::string fixture = RandomDrawFixture();
  for (const TCase& testCase : cases) {
    SCOPED_TRACE(testCase.Name);
    StartOver();
    ForceSplitStep();
    auto genotype = Genotype(fixture);
    genotype->FindNode(0)->IsBias = true;
    ASSERT_EQ(genotype->ConnectList.Count(), 45);
    ASSERT_EQ(genotype->GetSize() - genotype->NodeList.Count(), 21);
    const std::string before = genotype->AsText();
    const bool splits = testCase.Drawn.back() == dlSplittable;
    int splitInnovation = -1;
    const std::uint32_t seed = SeedWhere([&](TRandomGenerator& g) {
      SkipStepChoice(g);
      for (TDrawnLink kind : testCase.Drawn) {
        splitInnovation = g.NextInt(45);
        if (DrawnLinkKind(splitInnovation) != kind) return false;
      }
      if (splits) return SplitKeepingDelay(g);
      return !testCase.SplittableNext || DrawnLinkKind(g.NextInt(45)) == dlSplittable;
    });
    auto pinned = Pin(seed);
    genotype->Mutate();

    const int drawCount = 2 + static_cast<int>(testCase.Drawn.size()) + (splits ? 3 : 0);
    EXPECT_EQ(RandomGenerator.Seed(), StateAfterDraws(seed, drawCount));
    if (splits) {
      EXPECT_FALSE(genotype->FindConnect(splitInnovation)->Enabled);
      EXPECT_EQ(genotype->NodeList.Count(), 10);
      EXPECT_EQ(genotype->GetSize() - genotype->NodeList.Count(), 22);
    } else {
      EXPECT_EQ(genotype->AsText(), before);
    }
  }
}

}  // namespace
