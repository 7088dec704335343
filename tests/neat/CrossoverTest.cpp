// Crossover by historical markings, identity of two genotypes and their
// relatedness.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "uGenotypeFixture.h"

namespace {

// Checks how a child is bred from two genotypes, when two genotypes count as identical and how far
// apart they are. Parents are written as short texts and turned into genotypes. A crossover reads
// its random draws in a fixed order, so several tests replay that order on a separate generator,
// find a seed that forces the wanted decisions and pin the shared RandomGenerator to it. They then
// compare the child and also the generator's final state, which reveals a draw too many or too
// few. The comparison tests use no pinned draws and check their results in both directions.
class GenotypePairTest : public GenotypeFixture {
 protected:
  TTransferFunction* Sigmoid() const { return TransferFunctionList->FindByName("Sigmoid"); }
  TTransferFunction* Gaussian() const { return TransferFunctionList->FindByName("Gaussian"); }
};

using CrossoverTest = GenotypePairTest;
using CrossoverIsIdenticalTest = GenotypePairTest;
using RelatednessTest = GenotypePairTest;

// ---------------------------------------------------------------------------
// Crossover

constexpr const char* Mother = R"(
  I 0
  O 1 Sigmoid
  H 2 Sigmoid 50
  C 0 : 0 -> 1 0.5
  C 1 : 0 -> 2 1 d=1
  C 2 : 2 -> 1 -0.5 off
)";

// Father's input, its hidden node's layer, its node 3 and its link 3 never
// reach the child.
constexpr const char* Father = R"(
  I 0 Gaussian
  O 1 Gaussian
  H 2 Gaussian 70
  H 3 Gaussian 30
  C 0 : 0 -> 1 -1.5
  C 1 : 0 -> 2 2 d=3 off
  C 2 : 2 -> 1 0.3 off
  C 3 : 0 -> 3 0.7
)";

// lcAverage is an exchange that mixes only the weights: delay and enable flag stay the mother's.
// lcFathers takes weight, delay and flag from the father.
enum TLinkChoice { lcMothers, lcAverage, lcFathers };

// A link uses one to three draws: exchange or not, then average or copy if exchanged, then switch
// on or not if it ended up disabled.
struct TLinkDraws {
  TLinkChoice Choice;
  // Read only when the link is disabled after the exchange.
  bool Reenabled;
};

// Node 0 has no entry because an input takes no draw. Child is the complete text expected from
// AsText().
struct TCrossoverCase {
  const char* Name;
  // True means the father's transfer function. The node's layer stays the mother's either way.
  std::array<bool, 2> FathersNode;  // nodes 1 and 2
  std::array<TLinkDraws, 3> Links;  // links 0, 1 and 2
  const char* Child;
};

// Makes Crossover(Mother, Father) take the case's decisions; leaves the
// generator where the crossover must leave it.
bool CrossoverDraws(TRandomGenerator& g, const TCrossoverCase& testCase) {
  // Both node draws come before the first link draw. The comparison is strict, so a draw of
  // exactly 0.5 keeps the mother's gene.
  for (bool fathers : testCase.FathersNode)
    if ((g.NextReal() > 0.5) != fathers) return false;
  // Whether each link is disabled after the exchange: link 0 is enabled in
  // both parents, link 1 only in the mother's, link 2 in neither.
  const std::array<bool, 3> fathersDisabled = {false, true, true};
  // An averaged link keeps the mother's flag and so looks here: link 1 is enabled when averaged
  // but disabled when copied from the father, and only the copy needs a switching draw.
  const std::array<bool, 3> mothersDisabled = {false, false, true};
  for (std::size_t i = 0; i < 3; ++i) {
    const TLinkDraws& link = testCase.Links[i];
    const bool exchanged = g.NextReal() > 0.5;
    // Giving up in the middle of the sequence is harmless, since SeedWhere sets the seed anew
    // before it tries the next candidate.
    if (exchanged != (link.Choice != lcMothers)) return false;
    // The order of the && operands matters: the second draw may be read only for an exchanged
    // link, otherwise every later draw would be judged one place off.
    if (exchanged && (g.NextReal() <= 0.4) != (link.Choice == lcAverage)) return false;
    const bool disabled = link.Choice == lcFathers ? fathersDisabled[i] : mothersDisabled[i];
    // An enabled link skips this draw, so its Reenabled value has no effect.
    if (disabled && (g.NextReal() <= 0.25) != link.Reenabled) return false;
  }
  // The generator now stands just behind the last draw of the sequence, which is the state the
  // caller records.
  return true;
}

TEST_F(CrossoverTest, ChildMixesFathersMatchingGenesIntoMothersStructure) {
  // The cases take different numbers of draws. All mother's needs 2 for the nodes, 3 for the links
  // and 1 for the disabled link 2, so 6; all father's needs 2 + 3 x 2 + 2 = 10. The averaged
  // weights are (0.5 - 1.5) / 2 = -0.5, (1 + 2) / 2 = 1.5 and (-0.5 + 0.3) / 2 = -0.1.
  const TCrossoverCase cases[] = {
      {"all mother's",
       {false, false},
       {{{lcMothers, false}, {lcMothers, false}, {lcMothers, false}}},
       "N 0 : Input (Value=0.00)\r\n"
       "N 1 : Output (Sigmoid, Value=0.00)\r\n"
       "N 2 : Hidden (Sigmoid, Value=0.00)\r\n"
       "\r\n"
       "C 0 : 0 -> 1 (Weight=0.50, Delay=0)\r\n"
       "C 1 : 0 -> 2 (Weight=1.00, Delay=1)\r\n"
       "C 2 : 2 -> 1 (Weight=-0.50, DISABLED, Delay=0)\r\n"},
      {"all father's, one disabled link switched on",
       {true, true},
       {{{lcFathers, false}, {lcFathers, false}, {lcFathers, true}}},
       "N 0 : Input (Value=0.00)\r\n"
       "N 1 : Output (Gaussian, Value=0.00)\r\n"
       "N 2 : Hidden (Gaussian, Value=0.00)\r\n"
       "\r\n"
       "C 0 : 0 -> 1 (Weight=-1.50, Delay=0)\r\n"
       "C 1 : 0 -> 2 (Weight=2.00, DISABLED, Delay=3)\r\n"
       "C 2 : 2 -> 1 (Weight=0.30, Delay=0)\r\n"},
      {"weights averaged",
       {true, false},
       {{{lcAverage, false}, {lcAverage, false}, {lcAverage, false}}},
       "N 0 : Input (Value=0.00)\r\n"
       "N 1 : Output (Gaussian, Value=0.00)\r\n"
       "N 2 : Hidden (Sigmoid, Value=0.00)\r\n"
       "\r\n"
       "C 0 : 0 -> 1 (Weight=-0.50, Delay=0)\r\n"
       "C 1 : 0 -> 2 (Weight=1.50, Delay=1)\r\n"
       "C 2 : 2 -> 1 (Weight=-0.10, DISABLED, Delay=0)\r\n"},
      {"disabled links switched on, copied or kept",
       {false, true},
       {{{lcMothers, false}, {lcFathers, true}, {lcMothers, true}}},
       "N 0 : Input (Value=0.00)\r\n"
       "N 1 : Output (Sigmoid, Value=0.00)\r\n"
       "N 2 : Hidden (Gaussian, Value=0.00)\r\n"
       "\r\n"
       "C 0 : 0 -> 1 (Weight=0.50, Delay=0)\r\n"
       "C 1 : 0 -> 2 (Weight=2.00, Delay=3)\r\n"
       "C 2 : 2 -> 1 (Weight=-0.50, Delay=0)\r\n"},
  };
  for (const TCrossoverCase& testCase : cases) {
    SCOPED_TRACE(testCase.Name);
    // The parents are built before the generator is pinned, so whatever building them draws cannot
    // shift the crossover's own sequence.
    auto mother = Genotype(Mother);
    auto father = Genotype(Father);
    std::uint32_t expectedState = 0;
    const std::uint32_t seed = SeedWhere([&](TRandomGenerator& g) {
      const bool wanted = CrossoverDraws(g, testCase);
      // Overwritten for each seed tried. The search stops at the first match, so the value left
      // over belongs to the returned seed.
      expectedState = g.Seed();
      return wanted;
    });
    TGenotype child(&Population);
    {
      // The final state has to be read inside this block, while the pin is still held.
      auto pinned = Pin(seed);
      child.Crossover(mother.get(), father.get());
      EXPECT_EQ(RandomGenerator.Seed(), expectedState);
    }
    EXPECT_EQ(child.AsText(), testCase.Child);
    // The text shows neither an input's transfer function nor the layers, so both are checked
    // here: the father's Gaussian input and his layer 70 must not come through.
    EXPECT_EQ(child.FindNode(0)->TransferFunction, Sigmoid());
    EXPECT_EQ(child.FindNode(2)->YPos, 50.0);
    // Each gene must point back to the child that holds it, not to the parent it was modelled on.
    for (const TNode* node : child.NodeList) EXPECT_EQ(node->Genotype, &child);
    for (const TConnect* connect : child.ConnectList) EXPECT_EQ(connect->Genotype, &child);
  }
}

// No seed is pinned because these values do not depend on the draws. The father's depth of 9 is
// the larger one, so a result of 5 rules out taking the maximum of both parents.
TEST_F(CrossoverTest, ChildTakesMothersStanding) {
  auto mother = Genotype(Mother);
  auto father = Genotype(Father);
  mother->Fitness = 7;
  mother->AdjustedFitness = 3.5;
  mother->MaxNodeDepth = 5;
  father->Fitness = 2;
  father->MaxNodeDepth = 9;
  TGenotype child(&Population);
  child.Crossover(mother.get(), father.get());
  EXPECT_EQ(child.Fitness, 7);
  EXPECT_EQ(child.AdjustedFitness, 3.5);
  EXPECT_EQ(child.MaxNodeDepth, 5);
}

TEST_F(CrossoverTest, FathersGeneIsTakenOnlyAboveOneHalf) {
  // The first draw decides node 1; 2^31 / 2^32 is exactly 0.5.
  struct TCase {
    // Adjacent states on both sides of the limit: 0x80000000 gives exactly 0.5 and keeps the
    // mother's gene, one step more takes the father's.
    std::uint32_t StateAfterDraw;
    bool Fathers;
  };
  for (const TCase& testCase : {TCase{0x80000000u, false}, TCase{0x80000001u, true}}) {
    SCOPED_TRACE(testCase.StateAfterDraw);
    auto mother = Genotype("I 0\nO 1 Sigmoid");
    auto father = Genotype("I 0\nO 1 Gaussian");
    TGenotype child(&Population);
    // Running the generator's step backwards from the wanted state yields the seed whose very
    // first draw lands on it.
    auto pinned = Pin(SeedBefore(testCase.StateAfterDraw));
    child.Crossover(mother.get(), father.get());
    EXPECT_EQ(child.FindNode(1)->TransferFunction, testCase.Fathers ? Gaussian() : Sigmoid());
    Population.ClearGenotypes();
  }
}

TEST_F(CrossoverTest, DisabledLinkIsSwitchedOnAtOneQuarterOrBelow) {
  // A link from the input to itself and no other node: the link's first draw
  // and then its switching draw are the crossover's only draws.
  struct TCase {
    // 0x40000000 is 2^30, and 2^30 / 2^32 is exactly 0.25, which still switches the link on.
    std::uint32_t StateAfterSwitchDraw;
    bool Enabled;
  };
  for (const TCase& testCase : {TCase{0x40000000u, true}, TCase{0x40000001u, false}}) {
    SCOPED_TRACE(testCase.StateAfterSwitchDraw);
    auto parent = Genotype("I 0\nC 0 : 0 -> 0 0.5 off");
    // Two steps back, because the switching draw is the second one. The first draw is then fixed
    // by the arithmetic and cannot be chosen.
    const std::uint32_t seed = SeedBefore(SeedBefore(testCase.StateAfterSwitchDraw));
    TRandomGenerator mirror;
    mirror.SetSeed(seed);
    // Above 0.5 the second draw would decide between averaging and copying, and the switching draw
    // would come third, so the case would test the wrong limit.
    ASSERT_LE(mirror.NextReal(), 0.5) << "the first draw must not exchange the link";
    TGenotype child(&Population);
    auto pinned = Pin(seed);
    // With the same genotype on both sides the link is disabled in either parent, so the switching
    // draw is sure to be made.
    child.Crossover(parent.get(), parent.get());
    EXPECT_EQ(child.FindConnect(0)->Enabled, testCase.Enabled);
    EXPECT_EQ(RandomGenerator.Seed(), testCase.StateAfterSwitchDraw);
    Population.ClearGenotypes();
  }
}

TEST_F(CrossoverTest, WeightsAreAveragedAtFourTenthsOrBelow) {
  // One link and no node besides the input: the first draw exchanges the
  // link, the second chooses between averaging and copying. The second draw
  // is placed a few steps of 2^-32 from 0.4, where the first one exceeds 0.5.
  auto mother = Genotype("I 0\nC 0 : 0 -> 0 0.5");
  auto father = Genotype("I 0\nC 0 : 0 -> 0 1.5");
  // Moves the second draw step by step away from the limit until the first draw, which follows
  // from it, exceeds 0.5. The direction keeps the search on its own side of 0.4.
  auto seedExchangingWithSecondDrawAt = [](std::uint32_t state, int direction) {
    // Adding -1 to the unsigned state wraps modulo 2^32 and so counts down by one.
    for (;; state += direction) {
      const std::uint32_t seed = SeedWithDrawAt(2, state);
      TRandomGenerator mirror;
      mirror.SetSeed(seed);
      if (mirror.NextReal() > 0.5) return seed;
    }
  };
  struct TCase {
    const char* Name;
    std::uint32_t Seed;
    double Weight;
  };
  // 0.4 x 2^32 is about 1717986918.4, so the searches start at 1717986918 and 1717986919.
  // Averaging gives (0.5 + 1.5) / 2 = 1.0, copying gives the father's 1.5.
  const TCase cases[] = {
      {"just below", seedExchangingWithSecondDrawAt(StateJustBelow(0.4), -1), 1.0},
      {"just above", seedExchangingWithSecondDrawAt(StateJustAbove(0.4), +1), 1.5},
  };
  for (const TCase& testCase : cases) {
    SCOPED_TRACE(testCase.Name);
    TGenotype child(&Population);
    auto pinned = Pin(testCase.Seed);
    child.Crossover(mother.get(), father.get());
    EXPECT_EQ(child.FindConnect(0)->Weight, testCase.Weight);
    // Exactly two draws: the link is enabled in both parents, so there is no switching draw.
    EXPECT_EQ(RandomGenerator.Seed(), StateAfterDraws(testCase.Seed, 2));
  }
}

TEST_F(CrossoverTest, CrossingAGenotypeWithItselfOnlySwitchesOnDisabledLinks) {
  auto parent = Genotype(R"(
    I 0
    I 1
    O 2
    H 3 Gaussian 50
    C 0 : 0 -> 2 0.5
    C 1 : 1 -> 2 -0.5 off
    C 2 : 0 -> 3 1.5 d=2 off
    C 3 : 3 -> 2 -1.25 d=1
  )");
  int switchedOn = 0;
  // 400 runs with two disabled links make 800 trials. Their share has a standard deviation of
  // about 0.015, so the tolerance of 0.05 is a little over three of them. The seeds are fixed,
  // which makes the outcome repeatable.
  constexpr int Runs = 400;
  for (std::uint32_t seed = 1; seed <= Runs; ++seed) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    TSeededRandom seeded(seed);
    TGenotype child(&Population);
    child.Crossover(parent.get(), parent.get());
    for (int i = 0; i < parent->ConnectList.Count(); ++i) {
      const TConnect& original = *parent->ConnectList[i];
      const TConnect& copy = *child.ConnectList[i];
      // Exact equality holds even for an averaged link, because (w + w) / 2 is w again for these
      // weights.
      EXPECT_EQ(copy.Weight, original.Weight);
      EXPECT_EQ(copy.Delay, original.Delay);
      // The change goes one way only: a disabled link may be switched on, but an enabled one must
      // never be switched off.
      if (original.Enabled)
        EXPECT_TRUE(copy.Enabled);
      else if (copy.Enabled)
        ++switchedOn;
    }
    for (int i = 0; i < parent->NodeList.Count(); ++i)
      EXPECT_EQ(child.NodeList[i]->TransferFunction, parent->NodeList[i]->TransferFunction);
    child.ClearGenes();
  }
  // Two disabled links per run, each switched on with probability 0.25.
  EXPECT_NEAR(switchedOn / (2.0 * Runs), 0.25, 0.05);
}

// With both parents absent the mother's message is expected, which fixes the order of the checks.
TEST_F(CrossoverTest, Failures) {
  auto mother = Genotype(Mother);
  auto father = Genotype(Father);
  struct TCase {
    const char* Name;
    const TGenotype* Mother;
    const TGenotype* Father;
    bool ChildHoldsNodes;
    const char* Message;
  };
  const TCase cases[] = {
      {"no mother", nullptr, father.get(), false, "Mother must be set!"},
      {"no father", mother.get(), nullptr, false, "Father must be set!"},
      {"neither", nullptr, nullptr, false, "Mother must be set!"},
      {"a child that is not empty", mother.get(), father.get(), true,
       "Still nodes in the Genotype!"},
  };
  for (const TCase& testCase : cases) {
    SCOPED_TRACE(testCase.Name);
    TGenotype child(&Population);
    if (testCase.ChildHoldsNodes) child.AddNode(0);
    // If nothing is raised, or another unit raises it, AssertionMessage returns a different text,
    // so both of those also fail this comparison.
    EXPECT_EQ(AssertionMessage([&] { child.Crossover(testCase.Mother, testCase.Father); }),
              testCase.Message);
  }
}

TEST_F(CrossoverTest, ChildrenOfMutatedRelativesKeepMothersMarkings) {
  Population.ConnectionAddChance = 0.3;
  Population.ConnectionSplitChance = 0.4;
  Population.MaxConnectionDelay = 2;
  for (std::uint32_t seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    TSeededRandom seeded(seed);
    Population.ClearGenotypes();
    TGenotype ancestor(&Population);
    ancestor.BuildInitialNetwork(3, 1);
    // Three inputs and one output take the IDs 0 to 3. New nodes must be numbered after them,
    // since a genotype refuses a duplicate ID.
    Population.NextNodeID = 4;
    Population.NextInnovation = 3;
    auto mother = ancestor.Clone();
    auto father = ancestor.Clone();
    // Both relatives start from the same genes and mutate in turn, so they can gather genes of
    // their own besides the shared ones.
    for (int breeding = 0; breeding < 40; ++breeding) {
      mother->Mutate();
      father->Mutate();
      Population.ClearGenotypes();
    }
    TGenotype child(&Population);
    child.Crossover(mother.get(), father.get());

    // Equal counts show that genes found only in the father were left out. They also guard the
    // indexing below.
    ASSERT_EQ(child.NodeList.Count(), mother->NodeList.Count());
    for (int i = 0; i < child.NodeList.Count(); ++i) {
      const TNode& node = *child.NodeList[i];
      const TNode& mothers = *mother->NodeList[i];
      EXPECT_EQ(node.ID, mothers.ID);
      EXPECT_EQ(node.YPos, mothers.YPos);
      // Only inputs can be checked for the function, since any other node may have received the
      // father's.
      if (node.IsInput) {
        EXPECT_EQ(node.TransferFunction, mothers.TransferFunction);
      }
    }
    ASSERT_EQ(child.ConnectList.Count(), mother->ConnectList.Count());
    for (int i = 0; i < child.ConnectList.Count(); ++i) {
      const TConnect& connect = *child.ConnectList[i];
      const TConnect& mothers = *mother->ConnectList[i];
      // Looked up by innovation number, because the matching link may stand at another position in
      // the father.
      const TConnect* fathers = father->FindConnect(mothers.InnovationID);
      EXPECT_EQ(connect.InnovationID, mothers.InnovationID);
      // Without a counterpart the mother's weight stands in for the father's, so all three
      // alternatives below come down to her own weight.
      const double fatherWeight = fathers ? fathers->Weight : mothers.Weight;
      EXPECT_TRUE(connect.Weight == mothers.Weight || connect.Weight == fatherWeight ||
                  connect.Weight == (mothers.Weight + fatherWeight) / 2)
          << "link " << connect.InnovationID;
    }
    const double distance = mother->CalculateRelatedness(*father);
    EXPECT_GE(distance, 0.0);
    // Compared exactly: swapping the two sides must not change even the rounding.
    EXPECT_EQ(distance, father->CalculateRelatedness(*mother));
    auto copy = child.Clone();
    EXPECT_TRUE(child.IsIdentical(*copy));
    EXPECT_EQ(child.CalculateRelatedness(*copy), 0.0);
    for (TGenotype* genotype : {&child, copy.get(), mother.get(), father.get(), &ancestor})
      genotype->ClearGenes();
  }
}

// ---------------------------------------------------------------------------
// IsIdentical

TEST_F(CrossoverIsIdenticalTest, ComparesNodesAndLinksPositionByPosition) {
  constexpr const char* fixture = R"(
    I 0
    O 1
    H 2 Sigmoid 50
    C 0 : 0 -> 1 0.5
    C 1 : 0 -> 2 -0.25 d=1
    C 2 : 2 -> 1 1.5 off
  )";
  struct TCase {
    const char* Name;
    std::function<void(TGenotype&)> Change;
    bool Identical;
  };
  // Weight, enable flag, delay, transfer function, innovation number and the number of links
  // count. A link's ends, a node's layer and its current value do not.
  const TCase cases[] = {
      {"a clone", [](TGenotype&) {}, true},
      {"one weight changed", [](TGenotype& g) { g.FindConnect(1)->Weight += 0.25; }, false},
      {"one link toggled", [](TGenotype& g) { g.FindConnect(2)->ToggleEnabled(); }, false},
      {"one delay changed", [](TGenotype& g) { g.FindConnect(1)->SetDelay(2); }, false},
      {"another transfer function",
       [](TGenotype& g) {
         g.FindNode(2)->TransferFunction = TransferFunctionList->FindByName("Gaussian");
       },
       false},
      {"another innovation number in the same place",
       [](TGenotype& g) { g.ConnectList.Last()->InnovationID = 7; }, false},
      {"one link more", [](TGenotype& g) { g.AddConnect(1, 1, 0.5); }, false},
      {"other ends under the same innovation number",
       [](TGenotype& g) { g.FindConnect(0)->TailNodeID = 2; }, true},
      {"other layers and values",
       [](TGenotype& g) {
         g.FindNode(2)->YPos = 75;
         g.FindNode(1)->Value = 0.5;
       },
       true},
  };
  for (const TCase& testCase : cases) {
    SCOPED_TRACE(testCase.Name);
    auto genotype = Genotype(fixture);
    auto copy = genotype->Clone();
    testCase.Change(*copy);
    // Asked both ways because in the case with one link more the longer list is once on the left
    // and once on the right.
    EXPECT_EQ(genotype->IsIdentical(*copy), testCase.Identical);
    EXPECT_EQ(copy->IsIdentical(*genotype), testCase.Identical);
    Population.ClearGenotypes();
  }
}

// ---------------------------------------------------------------------------
// CalculateRelatedness

TEST_F(RelatednessTest, CountsDisjointGenesAndWeighsDifferences) {
  struct TCase {
    const char* Name;
    const char* A;
    const char* B;
    double Expected;
  };
  // Weights enter as 0.4f times the mean difference over the matching links: 0.5 / 4 x 0.4 is
  // about 0.05. The float constant is widened as it is, since 0.4 as a double is a slightly
  // different number. One delay difference of 2 and one other function give 1.5 + 0.75 = 2.25. The
  // nodes 2, 3 and 5 and the links 1, 2, 4 and 7 give 3 + 4. Without a matching link there is no
  // mean to take and only the two unmatched links count.
  const TCase cases[] = {
      {"the same genes", "I 0\nI 1\nO 2\nC 0 : 0 -> 2 0.5\nC 1 : 1 -> 2 -1 d=2",
       "I 0\nI 1\nO 2\nC 0 : 0 -> 2 0.5\nC 1 : 1 -> 2 -1 d=2", 0.0},
      {"one of four weights 0.5 apart",
       "I 0\nI 1\nI 2\nI 3\nO 4\nC 0 : 0 -> 4 0.5\nC 1 : 1 -> 4 0.5\nC 2 : 2 -> 4 0.5\nC 3 : 3 -> "
       "4 0.5",
       "I 0\nI 1\nI 2\nI 3\nO 4\nC 0 : 0 -> 4 0.5\nC 1 : 1 -> 4 1\nC 2 : 2 -> 4 0.5\nC 3 : 3 -> 4 "
       "0.5",
       static_cast<double>(0.4f) * 0.5 / 4},
      {"one split apart: a node and two links", "I 0\nI 1\nO 2\nC 0 : 0 -> 2 0.5\nC 1 : 1 -> 2 -1",
       "I 0\nI 1\nO 2\nH 3\nC 0 : 0 -> 2 0.5 off\nC 1 : 1 -> 2 -1\nC 2 : 0 -> 3 1\nC 3 : 3 -> 2 "
       "0.5",
       3.0},
      {"delays and transfer functions weigh 0.75 each", "I 0\nO 1 Sigmoid\nC 0 : 0 -> 1 0.5 d=1",
       "I 0\nO 1 Gaussian\nC 0 : 0 -> 1 0.5 d=3", 0.75 * 2 + 0.75},
      {"disjoint and excess genes count one each",
       "I 0\nO 1\nH 2\nH 5\nC 0 : 0 -> 1 0.5\nC 1 : 0 -> 2 0.5\nC 4 : 0 -> 5 0.5",
       "I 0\nO 1\nH 3\nC 0 : 0 -> 1 0.5\nC 2 : 0 -> 3 0.5\nC 7 : 3 -> 1 0.5", 3 + 4},
      {"enable flags are not compared", "I 0\nO 1\nC 0 : 0 -> 1 0.5",
       "I 0\nO 1\nC 0 : 0 -> 1 0.5 off", 0.0},
      {"no matching links", "I 0\nO 1\nC 0 : 0 -> 1 0.5", "I 0\nO 1\nC 1 : 1 -> 1 0.5", 2.0},
  };
  for (const TCase& testCase : cases) {
    SCOPED_TRACE(testCase.Name);
    auto a = Genotype(testCase.A);
    auto b = Genotype(testCase.B);
    EXPECT_EQ(a->CalculateRelatedness(*b), testCase.Expected);
    EXPECT_EQ(b->CalculateRelatedness(*a), testCase.Expected);
    Population.ClearGenotypes();
  }
}

TEST_F(RelatednessTest, FirstFourTermsAreSummedInExtendedPrecision) {
  // The one matching link differs in weight by 3 ulp of 1, a weight term of
  // about 1.2 ulp of 1. In the first case a sum in doubles loses it and gives
  // 2.5; in the second, adding the disjoint node before rounding the first
  // four terms would give the double after 2.75.
  struct TCase {
    const char* Name;
    const char* B;
    double Expected;
  };
  // With e as the ulp of 1, the first case sums to 2.5 + 1.2e. Doubles there are 2e apart, so it
  // rounds up to the next one. In the second, 1.75 + 1.2e rounds to 1.75 + e; adding the node
  // gives 2.75 + e, a tie that goes to the even 2.75.
  const TCase cases[] = {
      {"one disjoint link and a delay difference of 2",
       "I 0\nO 1\nC 0 : 0 -> 1 1 d=2\nC 1 : 1 -> 1 0.5", std::nextafter(2.5, 3.0)},
      {"one disjoint link, a delay difference of 1 and a disjoint node",
       "I 0\nO 1\nH 2\nC 0 : 0 -> 1 1 d=1\nC 1 : 0 -> 2 0.5", 2.75},
  };
  for (const TCase& testCase : cases) {
    SCOPED_TRACE(testCase.Name);
    auto a = Genotype("I 0\nO 1\nC 0 : 0 -> 1 1");
    auto b = Genotype(testCase.B);
    // Set directly so that the difference is exactly 3 ulp, without relying on a decimal text.
    b->FindConnect(0)->Weight = 1 + 3 * std::numeric_limits<double>::epsilon();
    EXPECT_EQ(a->CalculateRelatedness(*b), testCase.Expected);
    EXPECT_EQ(b->CalculateRelatedness(*a), testCase.Expected);
    Population.ClearGenotypes();
  }
}

}  // namespace
