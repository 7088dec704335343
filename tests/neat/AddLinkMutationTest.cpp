// Adding a link: AddRandomConnection's draws and attempts, the links it may
// add with and without recurrent links, and the numbers new links get within
// one breeding.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <utility>

#include "DrawPinning.h"
#include "uMutationTestSupport.h"

namespace {

// ---------------------------------------------------------------------------
// AddRandomConnection

TEST_F(MutationTest, AddRandomConnectionDrawsTailHeadWeightThenDelay) {
  Population.MaxConnectionDelay = 5;
  Population.InitialWeightMagnitude = 2.0f;
  auto genotype = Genotype("I 0\nO 1");
  std::uint32_t weightState = 0;
  std::uint32_t delayState = 0;
  // The search replays the draws that AddRandomConnection is expected to make, in the same order,
  // and notes the generator's state just before the weight and just before the delay. A change in
  // the order of draws there has to be repeated here.
  const std::uint32_t seed = SeedWhere([&](TRandomGenerator& g) {
    if (g.NextInt(2) != 0) return false;  // tail: the input
    if (g.NextInt(2) != 0) return false;  // head: the input, drawn again
    if (g.NextInt(2) != 1) return false;  // head: the output
    weightState = g.Seed();
    g.NextReal();
    delayState = g.Seed();
    // A delay of 0 is turned down, since the check on Delay below could then pass without any
    // delay having been drawn.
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
  // Five draws: the tail, the head twice, the weight and the delay.
  EXPECT_EQ(RandomGenerator.Seed(), StateAfterDraws(seed, 5));
  ASSERT_EQ(Population.InnovationList.Count(), 1);
  // The registry holds a pointer to the link itself, not a copy, so the link has to live as long
  // as its entry is used.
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
    int FreePairAttempt;
    bool Added;
  };
  // Attempt 21 is the last one made. In the third case the free pair would come up at attempt 22,
  // so no link is added.
  for (const TCase& testCase : {TCase{1, true}, TCase{21, true}, TCase{22, false}}) {
    SCOPED_TRACE(testCase.FreePairAttempt);
    // Each case begins with a fresh state, so that links and numbers from the case before play no
    // part.
    StartOver();
    auto genotype = Genotype(fixture);
    const std::uint32_t seed = SeedWhere([&](TRandomGenerator& g) {
      for (int attempt = 1; attempt <= testCase.FreePairAttempt; ++attempt) {
        const int tail = g.NextInt(2);
        const int head = g.NextInt(2);
        const bool freePair = tail == 1 && head == 1;
        // The free pair must come up at exactly the wanted attempt; an earlier hit would end the
        // search for a link too soon.
        if (freePair != (attempt == testCase.FreePairAttempt)) return false;
      }
      return true;
    });
    auto pinned = Pin(seed);
    genotype->AddRandomConnection();

    EXPECT_EQ(genotype->ConnectList.Count(), testCase.Added ? 4 : 3);
    EXPECT_EQ(genotype->ConnectExists(1, 1), testCase.Added);
    // Each attempt costs two draws, and a link that is added costs two more for its weight and
    // delay: 2 * 21 + 2 = 44 for the second case, but 42 for the third.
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
  auto genotype = Genotype(LayeredFixture);
  int added = 0;
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    // The mutation works on a clone, so the original still shows which links were there before.
    auto copy = genotype->Clone();
    TSeededRandom seeded(seed);
    copy->AddRandomConnection();
    for (const TConnect* connect : copy->ConnectList) {
      // Numbers 0 and 1 belong to the links of the fixture; a higher number marks the added link.
      if (connect->InnovationID <= 1) continue;
      ++added;
      EXPECT_NE(connect->TailNodeID, connect->HeadNodeID);
      // The rise has to be strict, so a link between two nodes of the same height is ruled out as
      // well.
      EXPECT_LT(copy->FindNode(connect->TailNodeID)->YPos,
                copy->FindNode(connect->HeadNodeID)->YPos);
      EXPECT_FALSE(genotype->ConnectExists(connect->TailNodeID, connect->HeadNodeID));
    }
    // The registry points at links owned by this copy, which is destroyed at the end of the round,
    // so it is emptied first.
    Population.ClearInnovations();
  }
  // A seed may use up its attempts without finding a free pair, so not every round has to add a
  // link; the bound makes sure that the checks in the loop really ran.
  EXPECT_GT(added, 250);
}

TEST_F(MutationTest, WithRecurrentLinksSelfLinksAndBackwardLinksAppear) {
  Population.AllowRecurrentLinks = true;
  auto genotype = Genotype(LayeredFixture);
  std::set<std::pair<int, int>> pairs;
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    auto copy = genotype->Clone();
    TSeededRandom seeded(seed);
    copy->AddRandomConnection();
    for (const TConnect* connect : copy->ConnectList) {
      if (connect->InnovationID <= 1) continue;
      EXPECT_FALSE(genotype->ConnectExists(connect->TailNodeID, connect->HeadNodeID));
      // One call adds at most one link, so the kinds of links are gathered over all seeds and
      // looked for afterwards.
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
  // This link is never added to the genotype; it stands in the registry alone, so that its number
  // 99 is handed to the new link.
  TConnect registered(genotype.get());
  registered.TailNodeID = 0;
  registered.HeadNodeID = 1;
  registered.InnovationID = 99;
  Population.InnovationList.Add(&registered);
  auto pinned = Pin(5);
  EXPECT_EQ(AssertionMessage([&] { genotype->AddRandomConnection(); }),
            "99 AddRandomConnection failed.");
}

// ---------------------------------------------------------------------------
// Numbers shared within one breeding

TEST_F(MutationTest, SameNewLinkInOneBreedingSharesItsNumber) {
  // Without recurrent links 0 -> 1 is the only link that can be added.
  Population.AllowRecurrentLinks = false;
  auto parent = Genotype("I 0\nO 1\nH 2\nC 0 : 0 -> 2 0.5\nC 1 : 2 -> 1 0.5");
  auto first = parent->Clone();
  auto second = parent->Clone();
  TSeededRandom seeded(3);
  first->AddRandomConnection();
  second->AddRandomConnection();
  // The parent uses numbers 0 and 1, so the new link gets 2 in both clones.
  ASSERT_TRUE(first->FindConnect(2) && second->FindConnect(2));
  EXPECT_TRUE(first->ConnectExists(0, 1) && second->ConnectExists(0, 1));
  // The second clone took over the number without an entry of its own, so the registry still
  // points at the first clone's link.
  ASSERT_EQ(Population.InnovationList.Count(), 1);
  EXPECT_EQ(Population.InnovationList[0], first->FindConnect(2));
  EXPECT_EQ(Population.NextInnovation, 3);

  // This ends the sharing: the same link 0 -> 1, added to another clone of the same parent, now
  // gets the new number 3.
  Population.ClearGenotypes();
  auto third = parent->Clone();
  third->AddRandomConnection();
  EXPECT_NE(third->FindConnect(3), nullptr);
  EXPECT_EQ(Population.NextInnovation, 4);
}

TEST_F(MutationTest, NewLinkIsNumberedWhileItsDelayIsZero) {
  // The registry compares the delay the registered link has by now with the
  // new link's delay before it is drawn, which is always 0.
  Population.AllowRecurrentLinks = false;
  Population.MaxConnectionDelay = 5;
  // Finds a seed that adds 0 -> 1 at the first attempt and then draws the given delay; the
  // NextReal in between stands for the draw of the weight.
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
  // The second link ends up with delay 3 in both cases. It shares the number when the first has
  // delay 0, and gets another one when the first has delay 3, although the two finished links then
  // look alike.
  for (const TCase& testCase : {TCase{0, true}, TCase{3, false}}) {
    SCOPED_TRACE(testCase.FirstDelay);
    StartOver();
    auto parent = Genotype("I 0\nO 1");
    auto first = parent->Clone();
    auto second = parent->Clone();
    {
      // The inner block ends this pinning before the generator is pinned again for the second
      // clone.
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

}  // namespace
