// Mutation: the choice of step, the split step's two branches, the weight
// step, adding links and splitting them, with the draws each one makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "DrawPinning.h"
#include "uGenotypeText.h"
#include "uNEATRandom.h"
#include "uNEATStrFunctions.h"
#include "uNeatClasses.h"

namespace {

// The amount Pin hands to StockCache ahead of every pinned operation.
constexpr int CacheStock = 128;

// Most tests here work by replay. SeedWhere finds a seed whose draws satisfy a predicate, Pin
// gives that seed to the global generator, the operation runs, and StateAfterDraws tells whether
// it made exactly the expected number of draws. The predicates therefore mirror the order of draws
// in the mutation code: adding, dropping or moving a draw there means changing them here as well.
class MutationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Nodes in the fixtures use Sigmoid; a second registered function is needed so that a change
    // of function can be seen.
    RegisterGaussianTransferFunction();
    // The fixture texts write weights such as 0.5 with a point, so the separator is set before any
    // text is read.
    SetDecimalSeparator('.');
  }
  void TearDown() override { Population.ClearGenotypes(); }

  // Empty registries and counters from 0, as for a table's next case.
  void StartOver() {
    // Clearing comes with the reset because an entry left over from the last case would hand out
    // numbers belonging to the old count. The chance settings are not touched: each case has to
    // set the ones it depends on.
    Population.ClearGenotypes();
    Population.NextNodeID = 0;
    Population.NextInnovation = 0;
  }

  // In the text, I, O and H lines are input, output and hidden nodes, and H may add a transfer
  // function and a height. A C line gives a link's number, tail, head and weight, then "off" for a
  // disabled link or "d=" for a delay. Reading it also moves the population's counters past the
  // numbers used: after "H 6" the next node is 7. The caller owns the genotype.
  std::unique_ptr<TGenotype> Genotype(std::string_view text) {
    return GenotypeFromText(Population, text);
  }

  // Seeds the generator for an operation whose draws are pinned.
  TSeededRandom Pin(std::uint32_t seed) {
    // Stocking comes before seeding, so nothing it does can shift the draws that follow. Callers
    // keep the returned object in a variable while the seeded operation runs.
    StockCache(Population, CacheStock);
    return TSeededRandom(seed);
  }

  // Mutate's own two draws, after which the chances below force the step.
  static void SkipStepChoice(TRandomGenerator& generator) {
    // The first draw decides on adding a link, the second on the split step. Both are made even
    // when the chances leave no doubt about the outcome.
    generator.NextReal();
    generator.NextReal();
  }
  void ForceSplitStep() {
    // A draw equal to the chance counts as a hit and draws start at 0, so -1 rules a step out
    // completely where 0 would not. A chance of 1 lets every draw through.
    Population.ConnectionAddChance = -1;
    Population.ConnectionSplitChance = 1;
  }
  void ForceWeightStep() {
    // Both draws now miss, and the weight step is what remains.
    Population.ConnectionAddChance = -1;
    Population.ConnectionSplitChance = -1;
  }

  // The draws of a split that keeps the old delay: transfer function, delay
  // choice, the second link's delay.
  static bool SplitKeepingDelay(TRandomGenerator& generator) {
    // The value does not matter here; the call just moves the generator on by the one draw the
    // transfer function takes.
    generator.NextInt(TransferFunctionList->Count());
    // From 0.8 up the first link would draw a delay of its own, making four draws. Rejecting those
    // seeds fixes a split's cost at three, which the callers add to their totals.
    if (generator.NextReal() >= 0.8) return false;
    generator.NextReal();
    return true;
  }

  TTestPopulation Population;
};

// ---------------------------------------------------------------------------
// Choosing the step

TEST_F(MutationTest, StepIsChosenByTwoDraws) {
  // One output node without links: adding makes a self-link from 4 draws, the
  // split step finds nothing and draws nothing, the weight step draws once
  // for the toggle and once for the node.
  struct TCase {
    const char* Name;
    // Accepts a seed whose first draws lead to the step the case is about.
    std::function<bool(TRandomGenerator&)> Draws;
    // Counts all draws, including those that choose the step. The sum is written as choice draws
    // plus the draws of the step itself: adding a link takes tail, head, weight and delay.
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
         // The comma drops the third draw, the one for the toggle, which has no effect without
         // links. The fourth must miss 0.005, or the node would draw a new transfer function and
         // the total would be five.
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
    // The split step and the weight step both leave zero links here, so the number of draws is
    // what tells them apart: 2 against 4.
    EXPECT_EQ(RandomGenerator.Seed(), StateAfterDraws(seed, testCase.DrawCount));
  }
}

// ---------------------------------------------------------------------------
// Split step, fewer than 15 enabled links: a scan in innovation order

constexpr const char* ScanFixture = R"(
  I 0
  I 1
  I 2
  O 3
  H 4 Sigmoid 50
  C 0 : 0 -> 3 0.7
  C 1 : 1 -> 3 0.5 off
  C 2 : 1 -> 4 0
  C 3 : 2 -> 4 -0.4
  C 4 : 4 -> 3 0.9
  C 5 : 3 -> 3 0.2
)";

TEST_F(MutationTest, ScanDrawsOncePerCandidateAndSplitsTheFirstChosen) {
  // Node 0 is the bias: link 0 is no candidate, nor are the disabled link 1
  // and the zero-weight link 2. Links 3, 4 and 5 are, the self-link 5 too.
  struct TCase {
    const char* Name;
    // An index into candidates below, not a link number: 0 stands for link 3.
    int ChosenCandidate;  // -1: none
    int SplitInnovation;
    // The new node lies midway between the link's ends: link 3 from 0 to 50 gives 25, link 4 from
    // 50 to 100 gives 75, and the self-link at 100 stays at 100.
    double NewYPos;
    // The fixture has three layers, 0, 50 and 100. Heights 25 and 75 add a fourth; 100 is already
    // there.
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
    // The flag is set by hand after reading the text. Without it link 0 would be a candidate too
    // and would take the first scan draw, moving all the others along.
    genotype->FindNode(0)->IsBias = true;
    const std::string before = genotype->AsText();
    const std::uint32_t seed = SeedWhere([&](TRandomGenerator& g) {
      SkipStepChoice(g);
      // The scan ends at the link it splits, so choosing index 1 costs two draws, and choosing
      // none costs all three.
      const int drawn = testCase.ChosenCandidate < 0 ? 3 : testCase.ChosenCandidate + 1;
      // Each draw must hit exactly when its candidate is the chosen one; an earlier hit would end
      // the scan too soon.
      for (int i = 0; i < drawn; ++i)
        if ((g.NextReal() <= 0.3) != (i == testCase.ChosenCandidate)) return false;
      return testCase.ChosenCandidate < 0 || SplitKeepingDelay(g);
    });
    auto pinned = Pin(seed);
    genotype->Mutate();

    if (testCase.ChosenCandidate < 0) {
      EXPECT_EQ(genotype->AsText(), before);
      // Two draws for the choice of step and one for each of the three candidates, with nothing
      // drawn for the links passed over.
      EXPECT_EQ(RandomGenerator.Seed(), StateAfterDraws(seed, 2 + 3));
    } else {
      // Guards the table itself: the index and the link number in a row must name the same link.
      ASSERT_EQ(candidates[static_cast<std::size_t>(testCase.ChosenCandidate)],
                testCase.SplitInnovation);
      // For the second candidate that makes 2 + 2 + 3 = 7 draws.
      EXPECT_EQ(RandomGenerator.Seed(),
                StateAfterDraws(seed, 2 + testCase.ChosenCandidate + 1 + 3));
      for (const TConnect* connect : genotype->ConnectList) {
        // Link 1 starts disabled and must stay so. The two links made by the split also pass
        // through this loop and are expected to be enabled.
        const bool wasEnabled = connect->InnovationID != 1;
        const bool split = connect->InnovationID == testCase.SplitInnovation;
        EXPECT_EQ(connect->Enabled, wasEnabled && !split) << "link " << connect->InnovationID;
      }
      // The fixture uses node numbers 0 to 4, so the split is given 5.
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
  // Numbers follow the order of the calls, so the loops below decide which link gets which number,
  // and DrawnLinkKind depends on that order.
  auto addLink = [&](int tail, int head, const char* rest) {
    text += "C " + std::to_string(innovation) + " : " + std::to_string(tail) + " -> " +
            std::to_string(head) + " " + rest + "\n";
    ++innovation;
  };
  // The argument is evaluated before addLink raises the counter, so number 5 is the first link of
  // input 1, the one to output 4.
  for (int input = 0; input <= 3; ++input)
    for (int output = 4; output <= 8; ++output)
      addLink(input, output, innovation == 5 ? "0" : "0.5");
  // Twenty ordered pairs, starting with 4 -> 5, which is therefore number 20.
  for (int tail = 4; tail <= 8; ++tail)
    for (int head = 4; head <= 8; ++head)
      if (tail != head) addLink(tail, head, innovation == 20 ? "0.5" : "0.5 off");
  for (int output = 4; output <= 8; ++output) addLink(output, output, "0.5 off");
  return text;
}

enum TDrawnLink { dlBias, dlZeroWeight, dlSplittable, dlRecurrent, dlDisabled };

// Sorts a link by number alone, following the order in which RandomDrawFixture adds them; the two
// must be changed together. Links 0 to 4 come from node 0, which the test marks as bias.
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
    // The kinds of link the step has to draw, in order. A splittable one can only stand last,
    // because it ends the drawing.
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
    // The size counts nodes and enabled links, so the difference is the number of enabled links.
    // It must be at least 15, or the step would scan the links instead of drawing them.
    ASSERT_EQ(genotype->GetSize() - genotype->NodeList.Count(), 21);
    const std::string before = genotype->AsText();
    const bool splits = testCase.Drawn.back() == dlSplittable;
    // Set inside the predicate. When the search ends it holds the last link drawn under the
    // accepted seed, which in the splitting cases is the link to be split.
    int splitInnovation = -1;
    const std::uint32_t seed = SeedWhere([&](TRandomGenerator& g) {
      SkipStepChoice(g);
      for (TDrawnLink kind : testCase.Drawn) {
        // The draw is a position in the list. Links are numbered 0 to 44 without gaps and in list
        // order, so the position is also the link number.
        splitInnovation = g.NextInt(45);
        if (DrawnLinkKind(splitInnovation) != kind) return false;
      }
      if (splits) return SplitKeepingDelay(g);
      // If the step went on for one more draw it would hit a splittable link and change the
      // genotype, so stopping late would show in the text as well as in the draw count.
      return !testCase.SplittableNext || DrawnLinkKind(g.NextInt(45)) == dlSplittable;
    });
    auto pinned = Pin(seed);
    genotype->Mutate();

    // Two disabled links and then a splittable one give 2 + 3 + 3 = 8 draws; twenty disabled ones
    // give 22.
    const int drawCount = 2 + static_cast<int>(testCase.Drawn.size()) + (splits ? 3 : 0);
    EXPECT_EQ(RandomGenerator.Seed(), StateAfterDraws(seed, drawCount));
    if (splits) {
      EXPECT_FALSE(genotype->FindConnect(splitInnovation)->Enabled);
      EXPECT_EQ(genotype->NodeList.Count(), 10);
      // One link is switched off and two enabled ones are added: 21 - 1 + 2 = 22.
      EXPECT_EQ(genotype->GetSize() - genotype->NodeList.Count(), 22);
    } else {
      EXPECT_EQ(genotype->AsText(), before);
    }
  }
}

// ---------------------------------------------------------------------------
// Weight step

constexpr const char* WeightFixture = R"(
  I 0
  I 1
  O 2
  H 3 Sigmoid 50
  C 0 : 0 -> 2 0.5
  C 1 : 1 -> 2 -0.5 off
  C 2 : 0 -> 3 1.5
)";

TEST_F(MutationTest, WeightStepDrawsForEveryLinkEvenDisabledOnes) {
  ForceWeightStep();
  // A chance of one half makes both outcomes common, so a fitting seed is found soon.
  Population.ConnectionWeightMutationChance = 0.5;
  auto genotype = Genotype(WeightFixture);
  double perturbation = 0;
  const std::uint32_t seed = SeedWhere([&](TRandomGenerator& g) {
    SkipStepChoice(g);
    if (g.NextReal() <= 0.5) return false;  // link 0 left alone
    // The draw hits, but MutateWeight returns at once for a disabled link without drawing, so the
    // next draw already belongs to link 2.
    if (g.NextReal() > 0.5) return false;   // link 1 chosen, but disabled
    if (g.NextReal() > 0.5) return false;   // link 2 chosen
    if (g.NextReal() <= 0.1) return false;  // and perturbed
    // Maps a draw from 0 up to 1 onto -2.5 up to 2.5. This test leaves the big-change chance, the
    // perturbation factor and the weight limit at the population's defaults, so 0.1, 2.5 and 3
    // here have to agree with them.
    perturbation = (2 * g.NextReal() - 1) * 2.5;
    // A miss at the toggle, so no link is drawn for switching.
    if (g.NextReal() <= 0.025) return false;
    for (int node = 0; node < 4; ++node)
      if (g.NextReal() <= 0.005) return false;
    return true;
  });
  auto pinned = Pin(seed);
  genotype->Mutate();

  EXPECT_EQ(genotype->FindConnect(0)->Weight, 0.5);
  EXPECT_EQ(genotype->FindConnect(1)->Weight, -0.5);
  EXPECT_FALSE(genotype->FindConnect(1)->Enabled);
  // Link 2 starts at 1.5, so any perturbation above 1.5 is cut off at 3.
  EXPECT_EQ(genotype->FindConnect(2)->Weight, std::clamp(1.5 + perturbation, -3.0, 3.0));
  // Two for the step, one for each of three links, two inside MutateWeight, one for the toggle and
  // one for each of four nodes: 12 in all.
  EXPECT_EQ(RandomGenerator.Seed(), StateAfterDraws(seed, 2 + 3 + 2 + 1 + 4));
}

TEST_F(MutationTest, WeightStepTogglesOneDrawnLink) {
  for (int target : {0, 1}) {
    SCOPED_TRACE(target == 0 ? "an enabled link is switched off"
                             : "a disabled link is switched on");
    StartOver();
    ForceWeightStep();
    Population.ConnectionWeightMutationChance = 0.5;
    auto genotype = Genotype(WeightFixture);
    const std::uint32_t seed = SeedWhere([&](TRandomGenerator& g) {
      SkipStepChoice(g);
      // All three weight draws miss, which leaves the toggle as the one change.
      for (int link = 0; link < 3; ++link)
        if (g.NextReal() <= 0.5) return false;
      // The toggle takes two draws when it hits: one to decide and one to pick among all three
      // links, disabled ones included.
      if (g.NextReal() > 0.025 || g.NextInt(3) != target) return false;
      for (int node = 0; node < 4; ++node)
        if (g.NextReal() <= 0.005) return false;
      return true;
    });
    auto pinned = Pin(seed);
    genotype->Mutate();

    // Link 0 starts enabled and link 1 disabled. With target 0 both end up off; with target 1 both
    // end up on.
    EXPECT_EQ(genotype->FindConnect(0)->Enabled, target != 0);
    EXPECT_EQ(genotype->FindConnect(1)->Enabled, target == 1);
    EXPECT_TRUE(genotype->FindConnect(2)->Enabled);
    // The seven fixed draws and the four for the nodes make 11.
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
        if ((g.NextReal() <= 0.005) != (node == target)) return false;
        // The function draw follows its node's own draw directly, before the next node's turn. For
        // node 3 it comes between the draws of nodes 3 and 2, for node 0 at the very end. It must
        // give Gaussian, since drawing Sigmoid again would change nothing visible.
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
    // The last 1 is the function draw of the single node that was hit; 11 draws in all.
    EXPECT_EQ(RandomGenerator.Seed(), StateAfterDraws(seed, 2 + 3 + 1 + 4 + 1));
  }
}

// ---------------------------------------------------------------------------
// MutateWeight

TEST_F(MutationTest, MutateWeightPerturbsOrReplacesThenClamps) {
  // Set here so that the table's ranges can be worked out from these four values. All three float
  // values are exact in binary, which allows comparing the weights for exact equality.
  Population.ConnectionMutationBigChangeChance = 0.1;
  Population.WeightPeturbationFactor = 2.5f;
  Population.InitialWeightMagnitude = 5.0f;
  Population.MaxLinkWeight = 3.0f;
  struct TCase {
    const char* Name;
    double Start;
    bool Replace;
    // The second draw must lie from Low up to but not including High, which decides whether the
    // limit is reached. From 2.9, a draw of 0.6 adds 0.2 x 2.5 = 0.5, giving 3.4, so the whole
    // range is clamped to 3. From 0.2, draws between 0.3 and 0.7 move the weight by at most 1 and
    // stay clear of the limits.
    double SecondDrawLow, SecondDrawHigh;
    // Without a value the weight is the unclamped result of the draws.
    std::optional<double> Expected;
  };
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
      // The first draw picks the branch: up to and including 0.1 the weight is replaced, above it
      // perturbed.
      if ((g.NextReal() <= 0.1) != testCase.Replace) return false;
      secondDraw = g.NextReal();
      return secondDraw >= testCase.SecondDrawLow && secondDraw < testCase.SecondDrawHigh;
    });
    auto pinned = Pin(seed);
    connect.MutateWeight();

    // Both branches scale one draw to a range around zero. Replacing ignores the old weight, so a
    // draw of 0.9 gives 0.8 x 5 = 4 whatever the start, and the limit brings it to 3.
    const double unclamped =
        testCase.Replace ? (2 * secondDraw - 1) * 5.0 : testCase.Start + (2 * secondDraw - 1) * 2.5;
    EXPECT_EQ(connect.Weight, testCase.Expected.value_or(unclamped));
    EXPECT_EQ(RandomGenerator.Seed(), StateAfterDraws(seed, 2));
  }
}

TEST_F(MutationTest, MutateWeightLeavesADisabledLinkAndDrawsNothing) {
  auto genotype = Genotype("I 0\nO 1\nC 0 : 0 -> 1 0.5 off");
  // Any seed would do: the test is that the state is still the same afterwards.
  auto pinned = Pin(99);
  genotype->FindConnect(0)->MutateWeight();
  EXPECT_EQ(genotype->FindConnect(0)->Weight, 0.5);
  EXPECT_EQ(RandomGenerator.Seed(), 99u);
}

// ---------------------------------------------------------------------------
// AddRandomConnection

TEST_F(MutationTest, AddRandomConnectionDrawsTailHeadWeightThenDelay) {
  Population.MaxConnectionDelay = 5;
  Population.InitialWeightMagnitude = 2.0f;
  auto genotype = Genotype("I 0\nO 1");
  std::uint32_t weightState = 0;
  std::uint32_t delayState = 0;
  const std::uint32_t seed = SeedWhere([&](TRandomGenerator& g) {
    // The numbers drawn are positions in the node list, where the input is at 0 and the output at
    // 1.
    if (g.NextInt(2) != 0) return false;  // tail: the input
    // An input cannot be a head, so this draw is thrown away and the head alone is drawn again;
    // the tail stands. The seed is chosen to go through that repeat once.
    if (g.NextInt(2) != 0) return false;  // head: the input, drawn again
    if (g.NextInt(2) != 1) return false;  // head: the output
    weightState = g.Seed();
    g.NextReal();
    delayState = g.Seed();
    // A new link starts with delay 0, so a zero draw would not show whether the delay had been
    // drawn at all.
    return DrawnAt(delayState, [&] { return Population.GetRandomDelay(); }) != 0;
  });
  auto pinned = Pin(seed);
  genotype->AddRandomConnection();

  ASSERT_EQ(genotype->ConnectList.Count(), 1);
  const TConnect& connect = *genotype->ConnectList[0];
  EXPECT_EQ(connect.TailNodeID, 0);
  EXPECT_EQ(connect.HeadNodeID, 1);
  EXPECT_TRUE(connect.Enabled);
  EXPECT_EQ(connect.InnovationID, 0);
  EXPECT_EQ(connect.Weight, DrawnAt(weightState, [&] { return Population.GetRandomWeight(); }));
  EXPECT_EQ(connect.Delay, DrawnAt(delayState, [&] { return Population.GetRandomDelay(); }));
  // Tail, head twice, weight, delay.
  EXPECT_EQ(RandomGenerator.Seed(), StateAfterDraws(seed, 5));
  ASSERT_EQ(Population.InnovationList.Count(), 1);
  // The entry points to the link in the genotype itself, so a later change to that link is seen
  // through the registry.
  EXPECT_EQ(Population.InnovationList[0], &connect);
}

TEST_F(MutationTest, AddRandomConnectionMakesTwentyOneAttempts) {
  // Without inputs every attempt draws twice; only the pair 1 -> 1 is free.
  constexpr const char* fixture = R"(
    O 0
    O 1
    C 0 : 0 -> 0 0.5
    C 1 : 0 -> 1 0.5
    C 2 : 1 -> 0 0.5
  )";
  struct TCase {
    // The attempt, counted from 1, at which the draws first give 1 -> 1. At 22 the free pair comes
    // one attempt too late and nothing is added.
    int FreePairAttempt;
    bool Added;
  };
  for (const TCase& testCase : {TCase{1, true}, TCase{21, true}, TCase{22, false}}) {
    SCOPED_TRACE(testCase.FreePairAttempt);
    StartOver();
    auto genotype = Genotype(fixture);
    const std::uint32_t seed = SeedWhere([&](TRandomGenerator& g) {
      for (int attempt = 1; attempt <= testCase.FreePairAttempt; ++attempt) {
        const int tail = g.NextInt(2);
        const int head = g.NextInt(2);
        const bool freePair = tail == 1 && head == 1;
        // The pair must turn up at exactly this attempt; an earlier one would have been used.
        if (freePair != (attempt == testCase.FreePairAttempt)) return false;
      }
      return true;
    });
    auto pinned = Pin(seed);
    genotype->AddRandomConnection();

    EXPECT_EQ(genotype->ConnectList.Count(), testCase.Added ? 4 : 3);
    EXPECT_EQ(genotype->ConnectExists(1, 1), testCase.Added);
    // Each attempt costs two draws, and success adds one for the weight and one for the delay.
    // Success at attempt 21 makes 44 draws, while giving up after 21 makes 42.
    const int drawCount = testCase.Added ? 2 * testCase.FreePairAttempt + 2 : 2 * 21;
    EXPECT_EQ(RandomGenerator.Seed(), StateAfterDraws(seed, drawCount));
  }
}

// A small feed-forward network with room for links of every kind.
constexpr const char* LayeredFixture = R"(
  I 0
  I 1
  O 2
  H 3 Sigmoid 50
  H 4 Sigmoid 50
  C 0 : 0 -> 3 0.5
  C 1 : 3 -> 2 0.5
)";

TEST_F(MutationTest, WithoutRecurrentLinksOnlyForwardLinksAreAdded) {
  Population.AllowRecurrentLinks = false;
  // Every seed works on a fresh clone, so the same six forward pairs are free each time: 0 -> 2, 0
  // -> 4, 1 -> 2, 1 -> 3, 1 -> 4 and 4 -> 2.
  auto genotype = Genotype(LayeredFixture);
  int added = 0;
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    auto copy = genotype->Clone();
    TSeededRandom seeded(seed);
    copy->AddRandomConnection();
    for (const TConnect* connect : copy->ConnectList) {
      // Links 0 and 1 come from the fixture; a higher number marks the added one.
      if (connect->InnovationID <= 1) continue;
      ++added;
      EXPECT_NE(connect->TailNodeID, connect->HeadNodeID);
      // Strictly lower, so links between nodes of the same layer, such as 3 -> 4, are ruled out
      // along with backward ones.
      EXPECT_LT(copy->FindNode(connect->TailNodeID)->YPos,
                copy->FindNode(connect->HeadNodeID)->YPos);
      EXPECT_FALSE(genotype->ConnectExists(connect->TailNodeID, connect->HeadNodeID));
    }
    // The registry points to the link in this copy, which is destroyed at the end of the pass, so
    // it is emptied first.
    Population.ClearInnovations();
  }
  // A seed may use up its attempts without meeting a free forward pair, so not every pass has to
  // add a link. The lower bound makes sure that the checks in the loop ran often.
  EXPECT_GT(added, 250);
}

TEST_F(MutationTest, WithRecurrentLinksSelfLinksAndBackwardLinksAppear) {
  Population.AllowRecurrentLinks = true;
  auto genotype = Genotype(LayeredFixture);
  // Collects the new pairs over all seeds: one run adds at most one link, so the kinds of link can
  // only be shown together.
  std::set<std::pair<int, int>> pairs;
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    auto copy = genotype->Clone();
    TSeededRandom seeded(seed);
    copy->AddRandomConnection();
    for (const TConnect* connect : copy->ConnectList) {
      if (connect->InnovationID <= 1) continue;
      EXPECT_FALSE(genotype->ConnectExists(connect->TailNodeID, connect->HeadNodeID));
      // Even with recurrent links allowed, a pair that is already linked must not be chosen, as
      // the check before this shows.
      pairs.emplace(connect->TailNodeID, connect->HeadNodeID);
    }
    Population.ClearInnovations();
  }
  EXPECT_TRUE(pairs.count({2, 2})) << "a self-link on the output";
  EXPECT_TRUE(pairs.count({2, 3})) << "a link from the output back to a hidden node";
  EXPECT_TRUE(pairs.count({3, 4})) << "a link within the hidden layer";
}

TEST_F(MutationTest, AddRandomConnectionReportsAnInvalidNewLink) {
  // The only pair allowed is 0 -> 1; a registered link with the same ends
  // hands the new link a number that was never issued.
  Population.AllowRecurrentLinks = false;
  auto genotype = Genotype("I 0\nO 1");
  TConnect registered(genotype.get());
  registered.TailNodeID = 0;
  registered.HeadNodeID = 1;
  registered.InnovationID = 99;
  // The new link is looked up by its ends and its delay of 0. This entry matches on all of them,
  // so its number 99 is passed on, although the counter has not reached it.
  Population.InnovationList.Add(&registered);
  auto pinned = Pin(5);
  // The message starts with the number of the rejected link, which shows that 99 did come from the
  // registry.
  EXPECT_EQ(AssertionMessage([&] { genotype->AddRandomConnection(); }),
            "99 AddRandomConnection failed.");
}

// ---------------------------------------------------------------------------
// MutateSplit

constexpr const char* SplitFixture = R"(
  I 0
  I 1
  O 2
  C 0 : 0 -> 2 0.5 d=2
  C 1 : 1 -> 2 -0.7
)";

TEST_F(MutationTest, MutateSplitBuildsTheNodeAndBothLinks) {
  // The largest delay is set above 2, so that the old delay of the split link and a drawn one can
  // be told apart in both branches.
  Population.MaxConnectionDelay = 5;
  TTransferFunction* gaussian = TransferFunctionList->FindByName("Gaussian");
  for (bool keepsDelay : {true, false}) {
    SCOPED_TRACE(keepsDelay ? "the first link keeps the old delay"
                            : "the first link draws its delay");
    StartOver();
    auto genotype = Genotype(SplitFixture);
    std::uint32_t firstDelayState = 0;
    std::uint32_t secondDelayState = 0;
    // Accepting a seed means two things: it leads into the wanted branch, and its delays differ
    // enough to expose a mix-up. The recorded states are those of the accepted seed, because the
    // search ends there.
    const std::uint32_t seed = SeedWhere([&](TRandomGenerator& g) {
      auto delayAt = [&](std::uint32_t state) {
        return DrawnAt(state, [&] { return Population.GetRandomDelay(); });
      };
      // Gaussian is required because the fixture's nodes have Sigmoid, so the function can only
      // have come from this draw.
      if (g.NextInt(TransferFunctionList->Count()) != TransferFunctionIndex("Gaussian"))
        return false;
      if ((g.NextReal() < 0.8) != keepsDelay) return false;
      if (!keepsDelay) {
        firstDelayState = g.Seed();
        g.NextReal();
      }
      // Taken after the optional first delay, so it is the state before the third draw when the
      // delay is kept and before the fourth when it is not.
      secondDelayState = g.Seed();
      g.NextReal();
      // Delays that tell the draws apart.
      return delayAt(secondDelayState) != 2 &&
             (keepsDelay || delayAt(firstDelayState) != delayAt(secondDelayState));
    });
    auto pinned = Pin(seed);
    const TNode* node = genotype->FindConnect(0)->MutateSplit();

    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node, genotype->FindNode(3));
    EXPECT_EQ(node->TransferFunction, gaussian);
    EXPECT_FALSE(node->IsInput || node->IsOutput);
    EXPECT_EQ(node->YPos, 50.0);
    EXPECT_EQ(genotype->MaxNodeDepth, 3);
    EXPECT_FALSE(genotype->FindConnect(0)->Enabled);

    const TConnect* in = genotype->FindConnect(2);
    const TConnect* out = genotype->FindConnect(3);
    ASSERT_TRUE(in && out);
    // The two new links replace 0 -> 2 by the path 0 -> 3 -> 2.
    EXPECT_EQ(std::make_pair(in->TailNodeID, in->HeadNodeID), std::make_pair(0, 3));
    EXPECT_EQ(std::make_pair(out->TailNodeID, out->HeadNodeID), std::make_pair(3, 2));
    EXPECT_EQ(in->Weight, 1.0);
    EXPECT_EQ(out->Weight, 0.5);
    EXPECT_TRUE(in->Enabled && out->Enabled);
    // The link being split has delay 2. When it is not kept, the expected value is computed by
    // running GetRandomDelay again from the recorded state.
    EXPECT_EQ(in->Delay, keepsDelay ? 2 : DrawnAt(firstDelayState, [&] {
                return Population.GetRandomDelay();
              }));
    EXPECT_EQ(out->Delay, DrawnAt(secondDelayState, [&] { return Population.GetRandomDelay(); }));
    EXPECT_EQ(RandomGenerator.Seed(), StateAfterDraws(seed, keepsDelay ? 3 : 4));

    ASSERT_EQ(Population.SplitInnovationList.size(), 1u);
    const TSplitInnovation& split = *Population.SplitInnovationList[0];
    // The record is keyed by the number of the split link and holds the three numbers handed out,
    // so that a later split of the same link can use them again.
    EXPECT_EQ(split.ConnectInnovation, 0);
    EXPECT_EQ(split.NodeID, 3);
    EXPECT_EQ(split.InConnectInnovation, 2);
    EXPECT_EQ(split.OutConnectInnovation, 3);
    EXPECT_EQ(split.SplitCount, 1);
  }
}

TEST_F(MutationTest, EachSplitBetweenTwoLayersAddsOne) {
  auto genotype = Genotype(SplitFixture);
  TNode* first = genotype->FindConnect(0)->MutateSplit();   // 0 -> 2 through node 3
  // Link 2 is the first half of the split before it, from the input at 0 to node 3 at 50, which
  // puts node 4 at 25.
  TNode* second = genotype->FindConnect(2)->MutateSplit();  // 0 -> 3 through node 4
  TNode* third = genotype->FindConnect(5)->MutateSplit();   // 4 -> 3 through node 5
  EXPECT_EQ(first->YPos, 50.0);
  EXPECT_EQ(second->YPos, 25.0);
  EXPECT_EQ(third->YPos, 37.5);
  EXPECT_EQ(genotype->MaxNodeDepth, 5);
}

TEST_F(MutationTest, MutateSplitOfADisabledLinkChangesNothing) {
  auto genotype = Genotype("I 0\nO 1\nC 0 : 0 -> 1 0.5 off");
  const std::string before = genotype->AsText();
  auto pinned = Pin(42);
  // Null is the normal answer for a disabled link, unlike the exceptions for links with bad ends.
  EXPECT_EQ(genotype->FindConnect(0)->MutateSplit(), nullptr);
  EXPECT_EQ(genotype->AsText(), before);
  EXPECT_EQ(genotype->MaxNodeDepth, 2);
  EXPECT_TRUE(Population.SplitInnovationList.empty());
  EXPECT_EQ(Population.NextNodeID, 2);
  EXPECT_EQ(Population.NextInnovation, 1);
  EXPECT_EQ(RandomGenerator.Seed(), 42u);
}

TEST_F(MutationTest, MutateSplitFailures) {
  struct TCase {
    const char* Name;
    const char* Fixture;
    std::function<void(TTestPopulation&, TConnect&)> Arrange;
    std::string Message;
  };
  // A split record for the link whose first or second link gets a number
  // that was never issued.
  constexpr int Unissued = 99;
  // Makes the record that FindSplitInnovation would otherwise create, with one number out of
  // range. The planted record wins over fresh numbering because the lookup goes by
  // ConnectInnovation.
  auto recordFor = [](TTestPopulation& population, const TConnect& connect, bool firstUnissued) {
    auto record = std::make_unique<TSplitInnovation>();
    record->ConnectInnovation = connect.InnovationID;
    record->NodeID = population.GetNewNodeID();
    record->InConnectInnovation =
        firstUnissued ? Unissued : population.GetConnectInnovation(nullptr);
    record->OutConnectInnovation =
        firstUnissued ? population.GetConnectInnovation(nullptr) : Unissued;
    record->SplitCount = 1;
    population.SplitInnovationList.push_back(std::move(record));
  };
  const TCase cases[] = {
      {"a link to a node never issued", "I 0\nO 1\nC 0 : 0 -> 1 0.5",
       [](TTestPopulation&, TConnect& connect) { connect.HeadNodeID = 99; },
       "MutateSplit failed, connections is allready invalid!"},
      {"a first link numbered out of range", "I 0\nO 1\nC 0 : 0 -> 1 0.5",
       [&](TTestPopulation& population, TConnect& connect) {
         recordFor(population, connect, true);
       },
       "MutateSplit failed, Connect1 is invalid!"},
      {"a second link numbered out of range", "I 0\nO 1\nC 0 : 0 -> 1 0.5",
       [&](TTestPopulation& population, TConnect& connect) {
         recordFor(population, connect, false);
       },
       "MutateSplit failed, Connect2 is invalid!"},
      {"a head node missing from the genotype", "I 0\nO 1\nH 6\nC 0 : 0 -> 5 0.5",
       [](TTestPopulation&, TConnect&) {}, "HeadNodeID 5 can't be found in genotype"},
      {"a tail node missing from the genotype", "I 0\nO 1\nH 6\nC 0 : 5 -> 1 0.5",
       [](TTestPopulation&, TConnect&) {}, "TailNodeID 5 can't be found in genotype"},
  };
  for (const TCase& testCase : cases) {
    SCOPED_TRACE(testCase.Name);
    StartOver();
    auto genotype = Genotype(testCase.Fixture);
    // A reference into the genotype: what Arrange changes is the very link that is split.
    TConnect& connect = *genotype->FindConnect(0);
    testCase.Arrange(Population, connect);
    EXPECT_EQ(AssertionMessage([&] { connect.MutateSplit(); }), testCase.Message);
  }
}

TEST_F(MutationTest, MutateSplitWithMissingEndsLeavesGenotypeAndRegistryAlone) {
  auto genotype = Genotype("I 0\nO 1\nH 6\nC 0 : 0 -> 5 0.5");
  // The text is compared as a whole, so a link switched off or a node added before the failure
  // would show.
  const std::string before = genotype->AsText();
  EXPECT_THROW(genotype->FindConnect(0)->MutateSplit(), EAssertionFailed);
  EXPECT_EQ(genotype->AsText(), before);
  EXPECT_TRUE(Population.SplitInnovationList.empty());
  EXPECT_EQ(Population.NextNodeID, 7);
}

// ---------------------------------------------------------------------------
// Numbers shared within one breeding

TEST_F(MutationTest, SameSplitInOneBreedingSharesNodeAndLinkNumbers) {
  // The parent is left unsplit, so it can provide a third clone with link 0 still enabled for the
  // next breeding.
  auto parent = Genotype(SplitFixture);
  auto first = parent->Clone();
  auto second = parent->Clone();
  const TNode* firstNode = first->FindConnect(0)->MutateSplit();
  const TNode* secondNode = second->FindConnect(0)->MutateSplit();

  EXPECT_EQ(firstNode->ID, 3);
  EXPECT_EQ(secondNode->ID, 3);
  for (const TGenotype* genotype : {first.get(), second.get()}) {
    EXPECT_EQ(genotype->FindConnect(2)->HeadNodeID, 3);
    EXPECT_EQ(genotype->FindConnect(3)->TailNodeID, 3);
  }
  ASSERT_EQ(Population.SplitInnovationList.size(), 1u);
  // One record serves both clones; the count shows that the second split found it and did not make
  // its own.
  EXPECT_EQ(Population.SplitInnovationList[0]->SplitCount, 2);
  EXPECT_EQ(Population.NextNodeID, 4);
  EXPECT_EQ(Population.NextInnovation, 4);

  // The next breeding starts with empty registries.
  Population.ClearGenotypes();
  auto third = parent->Clone();
  // Numbers are shared within a breeding but not across two: node 3 is not used again although the
  // split is the same.
  EXPECT_EQ(third->FindConnect(0)->MutateSplit()->ID, 4);
  EXPECT_TRUE(third->FindConnect(4) && third->FindConnect(5));
  EXPECT_EQ(third->FindConnect(4)->HeadNodeID, 4);
}

TEST_F(MutationTest, SameNewLinkInOneBreedingSharesItsNumber) {
  // Without recurrent links 0 -> 1 is the only link that can be added.
  Population.AllowRecurrentLinks = false;
  auto parent = Genotype("I 0\nO 1\nH 2\nC 0 : 0 -> 2 0.5\nC 1 : 2 -> 1 0.5");
  auto first = parent->Clone();
  auto second = parent->Clone();
  // Both calls draw from one running sequence, so their attempts and weights can differ. They
  // still arrive at the same link, because 0 -> 2 and 2 -> 1 are already taken.
  TSeededRandom seeded(3);
  first->AddRandomConnection();
  second->AddRandomConnection();
  ASSERT_TRUE(first->FindConnect(2) && second->FindConnect(2));
  EXPECT_TRUE(first->ConnectExists(0, 1) && second->ConnectExists(0, 1));
  ASSERT_EQ(Population.InnovationList.Count(), 1);
  // The registered link is the first clone's; the second clone's link takes over the number 2
  // without being added.
  EXPECT_EQ(Population.InnovationList[0], first->FindConnect(2));
  EXPECT_EQ(Population.NextInnovation, 3);

  Population.ClearGenotypes();
  auto third = parent->Clone();
  third->AddRandomConnection();
  // After clearing, the same link 0 -> 1 gets number 3 and not 2 again.
  EXPECT_NE(third->FindConnect(3), nullptr);
  EXPECT_EQ(Population.NextInnovation, 4);
}

TEST_F(MutationTest, NewLinkIsNumberedWhileItsDelayIsZero) {
  // The registry compares the delay the registered link has by now with the
  // new link's delay before it is drawn, which is always 0.
  Population.AllowRecurrentLinks = false;
  Population.MaxConnectionDelay = 5;
  // Finds a seed that adds 0 -> 1 at the first attempt and then draws the given delay. The skipped
  // draw in between is the weight.
  auto seedAddingWithDelay = [&](int delay) {
    return SeedWhere([&](TRandomGenerator& g) {
      if (g.NextInt(2) != 0 || g.NextInt(2) != 1) return false;  // 0 -> 1 at the first attempt
      g.NextReal();
      return DrawnAt(g.Seed(), [&] { return Population.GetRandomDelay(); }) == delay;
    });
  };
  struct TCase {
    int FirstDelay;
    bool Shared;
  };
  // The second link ends with delay 3 both times, so its own final delay cannot explain the
  // difference. What counts is the first link's delay by then: 0 matches the new link's starting
  // delay and the number is shared, while 3 does not match and a new number is issued.
  for (const TCase& testCase : {TCase{0, true}, TCase{3, false}}) {
    SCOPED_TRACE(testCase.FirstDelay);
    StartOver();
    auto parent = Genotype("I 0\nO 1");
    auto first = parent->Clone();
    auto second = parent->Clone();
    {
      // The block ends this pinned run before the next seed is set, so the two do not overlap.
      auto pinned = Pin(seedAddingWithDelay(testCase.FirstDelay));
      first->AddRandomConnection();
    }
    auto pinned = Pin(seedAddingWithDelay(3));
    second->AddRandomConnection();
    ASSERT_EQ(first->ConnectList.Count(), 1);
    ASSERT_EQ(second->ConnectList.Count(), 1);
    EXPECT_EQ(first->ConnectList[0]->Delay, testCase.FirstDelay);
    EXPECT_EQ(second->ConnectList[0]->Delay, 3);
    EXPECT_EQ(second->ConnectList[0]->InnovationID == first->ConnectList[0]->InnovationID,
              testCase.Shared);
  }
}

TEST_F(MutationTest, ANewLayerIsCountedWhenNoLowerIdSharesIt) {
  // Splits reuse node numbers within a breeding, so a genotype can receive
  // a lower node ID on a layer that a higher one already holds.
  auto parent = Genotype("I 0\nI 1\nO 2\nC 0 : 0 -> 2 0.5\nC 1 : 1 -> 2 0.5");
  auto first = parent->Clone();
  auto second = parent->Clone();
  // In this breeding the split of link 0 owns node 3 and the split of link 1 owns node 4,
  // whichever clone asks for them.
  first->FindConnect(0)->MutateSplit();   // node 3 at 50
  second->FindConnect(1)->MutateSplit();  // node 4 at 50
  EXPECT_EQ(first->MaxNodeDepth, 3);
  EXPECT_EQ(second->MaxNodeDepth, 3);

  second->FindConnect(0)->MutateSplit();  // node 3 again, below node 4's ID
  first->FindConnect(1)->MutateSplit();   // node 4 again, above node 3's ID
  // The new node is compared with nodes of lower ID at its own height. Node 3 finds none at 50 and
  // is counted, while node 4 in the first clone finds node 3 there and is not.
  EXPECT_EQ(second->MaxNodeDepth, 4);
  EXPECT_EQ(first->MaxNodeDepth, 3);
}

// ---------------------------------------------------------------------------
// The fixed probabilities

TEST_F(MutationTest, FixedProbabilitiesSitWhereTheyShould) {
  // Each case pins one draw just below or just above its probability; the
  // draws before it are whatever the seed gives and decide nothing here.
  struct TCase {
    const char* Name;
    double Probability;
    // Counted from 1 over all draws of the operation, and written as the draws before it plus one:
    // for the toggle, two to choose the step, three for the links, then its own.
    int Position;
    // Runs the operation on a seeded generator; true when the draw's branch
    // was taken.
    std::function<bool(std::uint32_t seed)> Taken;
  };
  const TCase cases[] = {
      {"a link is toggled", 0.025, 2 + 3 + 1,
       [this](std::uint32_t seed) {
         ForceWeightStep();
         // No link may be chosen, since a changed weight would take extra draws and move the
         // toggle away from the sixth place.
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
         // Two draws for the step, one for the toggle and one for each of the two nodes make five,
         // and a new function adds a sixth. Another total would mean that the input's draw had hit
         // too.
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
         // With node 0 as the bias, link 3 is the first candidate, so the third draw belongs to
         // it.
         return !genotype->FindConnect(3)->Enabled;
       }},
      {"the first link of a split keeps the old delay", 0.8, 1 + 1,
       [this](std::uint32_t seed) {
         // Every drawn delay is now 0, so a delay of 2 on the first link can only be the one kept
         // from the old link.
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
    // The two neighbouring states pin the threshold closely: the branch must be taken just below
    // it and not taken just above.
    EXPECT_TRUE(
        testCase.Taken(SeedWithDrawAt(testCase.Position, StateJustBelow(testCase.Probability))))
        << "just below";
    // The first run has used up numbers and may have left a split record, so the second starts
    // from a clean count.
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
    // The place of the draw that is compared with the chance, counted from 1.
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
         // Zero links remain after either step, so the split step is recognised by its lack of
         // draws.
         return RandomGenerator.Seed() == StateAfterDraws(seed, 2);
       }},
      {"ConnectionWeightMutationChance", 3,
       [this](std::uint32_t seed, double chance) {
         ForceWeightStep();
         // The third draw is the one for link 0, right after the two that choose the step.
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
         // Equal to a fresh random weight drawn from the state after the first draw, which shows
         // that the weight was replaced and not perturbed.
         return genotype->FindConnect(0)->Weight ==
                DrawnAt(StateAfterDraws(seed, 1), [&] { return Population.GetRandomWeight(); });
       }},
  };
  const std::uint32_t seed = 1;
  for (const TCase& testCase : cases) {
    SCOPED_TRACE(testCase.Name);
    StartOver();
    // A separate generator runs ahead on the same seed to learn the value of the draw. That value
    // becomes the chance, so the comparison is between two equal numbers and a strict "less than"
    // would fail.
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
  // High chances for adding and splitting make the network grow quickly; about 0.7 x 0.4 = 0.28 of
  // the steps go to splitting.
  Population.ConnectionAddChance = 0.3;
  Population.ConnectionSplitChance = 0.4;
  Population.AllowRecurrentLinks = false;
  Population.MaxConnectionDelay = 3;
  for (std::uint32_t seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    TSeededRandom seeded(seed);
    TGenotype genotype(&Population);
    genotype.BuildInitialNetwork(3, 1);
    // The counters are set by hand because the network was built outside CreateInitialPopulation:
    // three inputs and one output take nodes 0 to 3 and links 0 to 2. Starting lower would give
    // new genes numbers already in use.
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
      // The insertion fails on a pair seen before, so two links with the same ends are caught,
      // disabled ones included.
      EXPECT_TRUE(pairs.emplace(connect->TailNodeID, connect->HeadNodeID).second)
          << connect->InnovationID;
      // The limit is the population's default MaxLinkWeight, which this test does not set.
      EXPECT_LE(std::abs(connect->Weight), 3.0);
      EXPECT_TRUE(connect->Delay >= 0 && connect->Delay <= 3);
    }
    // The running count must equal the number of distinct heights. Since the registries are
    // emptied after each step, every split gets a new, higher node ID, and a lower ID cannot join
    // an occupied layer later.
    EXPECT_EQ(genotype.MaxNodeDepth, static_cast<int>(layers.size()));
    // Makes sure that splits took place; without hidden nodes the layer check would prove little.
    EXPECT_GT(genotype.GetHiddenNodeCount(), 0);
    genotype.ClearGenes();
  }
}

}  // namespace
