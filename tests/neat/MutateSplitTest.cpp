// Splitting a link: the node and two links MutateSplit builds, its layer
// count, its failures, and the numbers a split shares within one breeding.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "DrawPinning.h"
#include "uMutationTestSupport.h"

namespace {

// ---------------------------------------------------------------------------
// MutateSplit

TEST_F(MutationTest, MutateSplitBuildsTheNodeAndBothLinks) {
  // With delays from 0 to 5, a drawn delay can differ from the old delay of 2 and from the other
  // drawn one. Each round finds a seed for its branch, runs the split on it, and works out the
  // expected delays again from the recorded states.
  Population.MaxConnectionDelay = 5;
  TTransferFunction* gaussian = TransferFunctionList->FindByName("Gaussian");
  for (bool keepsDelay : {true, false}) {
    SCOPED_TRACE(keepsDelay ? "the first link keeps the old delay"
                            : "the first link draws its delay");
    // Restarting the counters gives both rounds the same numbers: the fixture uses nodes 0 to 2
    // and links 0 and 1, so the split gets node 3 and links 2 and 3.
    StartOver();
    auto genotype = Genotype(SplitFixture);
    std::uint32_t firstDelayState = 0;
    std::uint32_t secondDelayState = 0;
    // The predicate makes the draws in MutateSplit's own order: transfer function, delay choice,
    // the first link's delay if it is not kept, the second link's delay. It notes the state before
    // each delay draw so that the value can be recomputed later.
    const std::uint32_t seed = SeedWhere([&](TRandomGenerator& g) {
      auto delayAt = [&](std::uint32_t state) {
        return DrawnAt(state, [&] { return Population.GetRandomDelay(); });
      };
      if (g.NextInt(TransferFunctionList->Count()) != TransferFunctionIndex("Gaussian"))
        return false;
      if ((g.NextReal() < 0.8) != keepsDelay) return false;
      if (!keepsDelay) {
        firstDelayState = g.Seed();
        // A delay costs one draw, so one NextReal moves the generator past it.
        g.NextReal();
      }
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
    // The node sits halfway between its ends: input at 0, output at 100. That adds a layer, so the
    // depth goes from 2 to 3.
    EXPECT_EQ(node->YPos, 50.0);
    EXPECT_EQ(genotype->MaxNodeDepth, 3);
    EXPECT_FALSE(genotype->FindConnect(0)->Enabled);

    const TConnect* in = genotype->FindConnect(2);
    const TConnect* out = genotype->FindConnect(3);
    ASSERT_TRUE(in && out);
    EXPECT_EQ(std::make_pair(in->TailNodeID, in->HeadNodeID), std::make_pair(0, 3));
    EXPECT_EQ(std::make_pair(out->TailNodeID, out->HeadNodeID), std::make_pair(3, 2));
    // The first link gets weight 1 and the second takes over the old 0.5, while the old link stays
    // in the genotype, switched off.
    EXPECT_EQ(in->Weight, 1.0);
    EXPECT_EQ(out->Weight, 0.5);
    EXPECT_TRUE(in->Enabled && out->Enabled);
    EXPECT_EQ(in->Delay, keepsDelay ? 2 : DrawnAt(firstDelayState, [&] {
                return Population.GetRandomDelay();
              }));
    EXPECT_EQ(out->Delay, DrawnAt(secondDelayState, [&] { return Population.GetRandomDelay(); }));
    // Keeping the old delay saves one draw: 3 draws instead of 4.
    EXPECT_EQ(RandomGenerator.Seed(), StateAfterDraws(seed, keepsDelay ? 3 : 4));

    ASSERT_EQ(Population.SplitInnovationList.size(), 1u);
    const TSplitInnovation& split = *Population.SplitInnovationList[0];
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
  TNode* second = genotype->FindConnect(2)->MutateSplit();  // 0 -> 3 through node 4
  // The first split issued links 2 and 3, the second 4 and 5. Link 5 is the second half of 0 -> 3,
  // from node 4 at 25 to node 3 at 50, so the new node lands at 37.5.
  TNode* third = genotype->FindConnect(5)->MutateSplit();   // 4 -> 3 through node 5
  EXPECT_EQ(first->YPos, 50.0);
  EXPECT_EQ(second->YPos, 25.0);
  EXPECT_EQ(third->YPos, 37.5);
  // Two layers at the start and three new heights, 50, 25 and 37.5, make five.
  EXPECT_EQ(genotype->MaxNodeDepth, 5);
}

TEST_F(MutationTest, MutateSplitOfADisabledLinkChangesNothing) {
  auto genotype = Genotype("I 0\nO 1\nC 0 : 0 -> 1 0.5 off");
  const std::string before = genotype->AsText();
  auto pinned = Pin(42);
  // The disabled check comes before any draw, number or record, so the null result leaves the seed
  // at 42 and both counters where the fixture put them.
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
    // Runs on the finished genotype just before the split, to damage the link or to plant a
    // record.
    std::function<void(TTestPopulation&, TConnect&)> Arrange;
    std::string Message;
  };
  // A split record for the link whose first or second link gets a number
  // that was never issued.
  constexpr int Unissued = 99;
  // MutateSplit looks up the link's split record first, so a record planted here supplies the
  // numbers it uses. The node and the other link get properly issued numbers, which leaves exactly
  // one bad number to be reported.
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
  // A number can fail in two ways. 99 was never issued, so the validity check rejects it. In the
  // last two cases node 6 has moved the counter to 7, so 5 counts as issued and passes that check,
  // but the genotype has no such node.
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
    // Without this, the record planted by one case would still be found for link 0 in the next.
    StartOver();
    auto genotype = Genotype(testCase.Fixture);
    TConnect& connect = *genotype->FindConnect(0);
    testCase.Arrange(Population, connect);
    EXPECT_EQ(AssertionMessage([&] { connect.MutateSplit(); }), testCase.Message);
  }
}

TEST_F(MutationTest, MutateSplitWithMissingEndsLeavesGenotypeAndRegistryAlone) {
  auto genotype = Genotype("I 0\nO 1\nH 6\nC 0 : 0 -> 5 0.5");
  const std::string before = genotype->AsText();
  EXPECT_THROW(genotype->FindConnect(0)->MutateSplit(), EAssertionFailed);
  EXPECT_EQ(genotype->AsText(), before);
  // The missing end is reported before a record is made or a node number taken, so the counter
  // stays at 7, one past node 6.
  EXPECT_TRUE(Population.SplitInnovationList.empty());
  EXPECT_EQ(Population.NextNodeID, 7);
}

// ---------------------------------------------------------------------------
// Numbers shared within one breeding

TEST_F(MutationTest, SameSplitInOneBreedingSharesNodeAndLinkNumbers) {
  // Clones keep their parent's link numbers, so link 0 means the same link in both and leads to
  // the same split record.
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
  EXPECT_EQ(Population.SplitInnovationList[0]->SplitCount, 2);
  EXPECT_EQ(Population.NextNodeID, 4);
  // The parent used links 0 and 1 and the two splits together used 2 and 3, so four numbers cover
  // both clones.
  EXPECT_EQ(Population.NextInnovation, 4);

  // The next breeding starts with empty registries.
  Population.ClearGenotypes();
  auto third = parent->Clone();
  // The emptied registry no longer knows this split, so it is numbered afresh from the running
  // counters: node 4, links 4 and 5.
  EXPECT_EQ(third->FindConnect(0)->MutateSplit()->ID, 4);
  EXPECT_TRUE(third->FindConnect(4) && third->FindConnect(5));
  EXPECT_EQ(third->FindConnect(4)->HeadNodeID, 4);
}

TEST_F(MutationTest, ANewLayerIsCountedWhenNoLowerIdSharesIt) {
  // Splits reuse node numbers within a breeding, so a genotype can receive
  // a lower node ID on a layer that a higher one already holds.
  auto parent = Genotype("I 0\nI 1\nO 2\nC 0 : 0 -> 2 0.5\nC 1 : 1 -> 2 0.5");
  // Link 0's split is recorded as node 3 and link 1's as node 4. Making the two splits in opposite
  // orders gives the clones the same nodes, added in a different order.
  auto first = parent->Clone();
  auto second = parent->Clone();
  first->FindConnect(0)->MutateSplit();   // node 3 at 50
  second->FindConnect(1)->MutateSplit();  // node 4 at 50
  EXPECT_EQ(first->MaxNodeDepth, 3);
  EXPECT_EQ(second->MaxNodeDepth, 3);

  second->FindConnect(0)->MutateSplit();  // node 3 again, below node 4's ID
  first->FindConnect(1)->MutateSplit();   // node 4 again, above node 3's ID
  // Node 3 arrives at height 50 and finds just node 4 there, a higher ID, so it counts as a new
  // layer: 3 becomes 4. In the other clone node 4 finds node 3, a lower ID, and the count stays at
  // 3.
  EXPECT_EQ(second->MaxNodeDepth, 4);
  EXPECT_EQ(first->MaxNodeDepth, 3);
}

}  // namespace
