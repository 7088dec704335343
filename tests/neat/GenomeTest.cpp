// Genes, genotypes, the sorted lists and the object cache.
#include <gtest/gtest.h>

#include <cmath>

#include "uGenotypeText.h"
#include "uNEATRandom.h"
#include "uNEATStrFunctions.h"
#include "uNeatClasses.h"

namespace {

// Checks the parts that genotypes are made of: building the first network, the sorted gene lists,
// lookups, copying, recycling and the text form. Each test gets its own population and the same
// random seed. The object cache, the random generator and the decimal separator are shared by the
// whole program, so tests compare cache sizes with counts taken just before, and SetUp restores
// the point that the text test replaces with a comma. Failure tests check the message as well as
// the kind of exception.
class GenomeTest : public ::testing::Test {
 protected:
  void SetUp() override { SetDecimalSeparator('.'); }
  TTestPopulation Population;
  TSeededRandom Seed{12345};
};

TEST_F(GenomeTest, InitialNetworkWithInputLinksOnly) {
  Population.ConnectNodesOfInitialPop = true;
  Population.ConnectOutputOfInitialPop = false;
  TGenotype genotype(&Population);
  genotype.BuildInitialNetwork(7, 1);

  ASSERT_EQ(genotype.NodeList.Count(), 8);
  for (int id = 0; id < 7; ++id) {
    EXPECT_TRUE(genotype.NodeList[id]->IsInput);
    EXPECT_EQ(genotype.NodeList[id]->YPos, 0.0);
    // Inputs get the first registered function instead of a random one, so they use up no draw.
    EXPECT_EQ(genotype.NodeList[id]->TransferFunction, (*TransferFunctionList)[0]);
  }
  EXPECT_TRUE(genotype.NodeList[7]->IsOutput);
  EXPECT_EQ(genotype.NodeList[7]->YPos, 100.0);
  ASSERT_EQ(genotype.ConnectList.Count(), 7);
  for (int i = 0; i < 7; ++i) {
    // Innovation numbers run from 0 in the order of the inputs, so here number, position and tail
    // node agree.
    EXPECT_EQ(genotype.ConnectList[i]->InnovationID, i);
    EXPECT_EQ(genotype.ConnectList[i]->TailNodeID, i);
    EXPECT_EQ(genotype.ConnectList[i]->HeadNodeID, 7);
  }
  EXPECT_EQ(genotype.MaxNodeDepth, 2);
}

TEST_F(GenomeTest, InitialNetworkSelfLinkComesFirst) {
  Population.ConnectOutputOfInitialPop = true;
  TGenotype genotype(&Population);
  genotype.BuildInitialNetwork(7, 1);
  ASSERT_EQ(genotype.ConnectList.Count(), 8);
  EXPECT_EQ(genotype.ConnectList[0]->TailNodeID, 7);
  EXPECT_EQ(genotype.ConnectList[0]->HeadNodeID, 7);
  // The output's self link takes position 0 and moves the others up by one: position 1 holds the
  // link from input 0.
  for (int i = 1; i < 8; ++i) EXPECT_EQ(genotype.ConnectList[i]->TailNodeID, i - 1);
}

TEST_F(GenomeTest, InitialLinksDrawWeightThenEnableThenDelay) {
  Population.MaxConnectionDelay = 5;
  Population.InitialWeightMagnitude = 2.0f;
  // Use fresh objects so that no constructor draw hides among the link draws.
  TGenotype warmUp(&Population);
  warmUp.BuildInitialNetwork(2, 1);
  // The cleared nodes and links go into the object cache, and the build under test takes its own
  // from there, so no constructor draws after the seed is set.
  warmUp.ClearGenes();

  TRandomGenerator expected;
  // Both generators start from the same seed, so the expected values can be computed by repeating
  // the draws in the order under test.
  expected.SetSeed(777);
  RandomGenerator.SetSeed(777);
  TGenotype genotype(&Population);
  genotype.BuildInitialNetwork(2, 1);

  expected.NextInt(TransferFunctionList->Count());  // the output's transfer function
  for (TConnect* connect : genotype.ConnectList) {
    // Maps a draw from [0, 1) to [-2, 2): 0.75 becomes (1.5 - 1) x 2 = 1.
    EXPECT_EQ(connect->Weight, (2 * expected.NextReal() - 1) * 2.0);
    EXPECT_EQ(connect->Enabled, expected.NextReal() < 0.9);
    // The draw is narrowed to float before it is scaled, and halves are rounded to even: 0.5 gives
    // 2.5 and so a delay of 2. Rounding the double directly could differ close to a half.
    const float r = static_cast<float>(expected.NextReal());
    EXPECT_EQ(connect->Delay, static_cast<int>(std::nearbyint(5.0L * r)));
  }
  // Equal states show that the build made no draw beyond those repeated here.
  EXPECT_EQ(RandomGenerator.Seed(), expected.Seed());
}

TEST_F(GenomeTest, DuplicateNodeIdIsRefusedAndListKeepsOrder) {
  TGenotype genotype(&Population);
  for (int id : {5, 2, 9}) genotype.AddNode(id);
  // The inner handler checks the text and throws again, so that the outer macro can still check
  // the type.
  EXPECT_THROW(
      {
        try {
          genotype.AddNode(2);
        } catch (const EListError& error) {
          EXPECT_STREQ(error.what(), "Duplicates are not allowed!");
          throw;
        }
      },
      EListError);
  // The refused node must not stay in the list, and the IDs added as 5, 2, 9 must stand in
  // ascending order.
  ASSERT_EQ(genotype.NodeList.Count(), 3);
  EXPECT_EQ(genotype.NodeList[0]->ID, 2);
  EXPECT_EQ(genotype.NodeList[1]->ID, 5);
  EXPECT_EQ(genotype.NodeList[2]->ID, 9);
}

TEST_F(GenomeTest, AddNodeWithoutIdTakesTheNextOne) {
  Population.NextNodeID = 40;
  TGenotype genotype(&Population);
  // An ID of -1 asks for the population's next number, which is then moved on by one.
  EXPECT_EQ(genotype.AddNode(-1), 40);
  EXPECT_EQ(Population.NextNodeID, 41);
}

TEST_F(GenomeTest, SortedListAddFindAndDuplicateModes) {
  struct TCase {
    TDuplicates Mode;
    int ExpectedCount;
  };
  for (const TCase& testCase : {TCase{dupIgnore, 3}, TCase{dupAccept, 4}}) {
    TGenotype owner(&Population);
    TNodeList list(true);
    list.Duplicates = testCase.Mode;
    std::vector<std::unique_ptr<TNode>> nodes;
    // The second 3 is the duplicate: it is dropped with dupIgnore, leaving three nodes, and kept
    // with dupAccept, making four.
    for (int id : {7, 3, 5, 3}) {
      nodes.push_back(std::make_unique<TNode>(&owner));
      nodes.back()->ID = id;
      list.Add(nodes.back().get());
    }
    EXPECT_EQ(list.Count(), testCase.ExpectedCount);
    int index = -1;
    EXPECT_TRUE(list.Find(5, index));
    EXPECT_EQ(list[index]->ID, 5);
    EXPECT_FALSE(list.Find(4, index));
    EXPECT_EQ(list.FindItem(4), nullptr);
    nodes.clear();  // the list does not own them
  }
}

TEST_F(GenomeTest, ListIndexErrorsAreChecked) {
  TGenotype genotype(&Population);
  EXPECT_THROW(genotype.NodeList[0], EListError);
  // An empty genotype has no input or output node to address, so these calls fail with the list's
  // index error.
  EXPECT_THROW(genotype.AddInputValue(1.0), EListError);
  EXPECT_THROW(genotype.GetOutputValue(0), EListError);
}

TEST_F(GenomeTest, LookupsOnAbsentItems) {
  auto genotype = GenotypeFromText(Population, "I 0\nO 1");
  EXPECT_EQ(genotype->FindNode(3), nullptr);
  EXPECT_EQ(genotype->FindConnect(0), nullptr);
  // Asking for a random link when there is none gives null, whereas GetRandomNode raises an
  // assertion on an empty genotype.
  EXPECT_EQ(genotype->GetRandomConnect(), nullptr);
  EXPECT_EQ(genotype->GetRandomEnabledConnect(), nullptr);
}

TEST_F(GenomeTest, AddConnectChecksBothEnds) {
  auto genotype = GenotypeFromText(Population, "I 0\nO 1");
  try {
    genotype->AddConnect(4, 1, 1.0);
    FAIL();
  } catch (const EAssertionFailed& error) {
    EXPECT_EQ(error.Message(), "TailNodeID 4 can't be found in genotype");
    EXPECT_EQ(error.UnitName(), "uNeatClasses");
  }
  try {
    genotype->AddConnect(0, 6, 1.0);
    FAIL();
  } catch (const EAssertionFailed& error) {
    EXPECT_EQ(error.Message(), "HeadNodeID 6 can't be found in genotype");
  }
  TConnect* connect = genotype->AddConnect(1, 1, 0.5);
  EXPECT_TRUE(connect->Enabled);
  // The link takes the current innovation number and the counter then moves on, hence the minus
  // one.
  EXPECT_EQ(connect->InnovationID, Population.NextInnovation - 1);
  // A count of one shows that the two refused calls added nothing.
  EXPECT_EQ(genotype->ConnectList.Count(), 1);
}

TEST_F(GenomeTest, RandomNodeFailures) {
  TGenotype empty(&Population);
  try {
    empty.GetRandomNode(false);
    FAIL();
  } catch (const EAssertionFailed& error) {
    EXPECT_EQ(error.Message(), "No nodes to choose from!");
  }
  // Inputs only: drawing a non-input could never end.
  auto inputsOnly = GenotypeFromText(Population, "I 0\nI 1");
  EXPECT_THROW(inputsOnly->GetRandomNode(true), EAssertionFailed);

  auto genotype = GenotypeFromText(Population, "I 0\nO 1");
  Population.NextNodeID = 1;  // node 1 now lies outside the issued range
  try {
    // With the counter at 1 only ID 0 can be drawn, and that is an input, which the argument true
    // excludes. The search must then end in an assertion.
    genotype->GetRandomNode(true);
    FAIL();
  } catch (const EAssertionFailed& error) {
    EXPECT_EQ(error.Message(), "GetRandomNode failed");
  }
}

TEST_F(GenomeTest, SizeCountsNodesAndEnabledLinks) {
  auto genotype = GenotypeFromText(Population, R"(
    I 0
    O 1
    H 2
    C 0 : 0 -> 1 1
    C 1 : 0 -> 2 1 off
    C 2 : 2 -> 1 1)");
  // Three nodes and the two enabled links make 5; the disabled link does not count.
  EXPECT_EQ(genotype->GetSize(), 5);
  EXPECT_EQ(genotype->GetHiddenNodeCount(), 1);
}

TEST_F(GenomeTest, CopyToCopiesGenesButNotActivation) {
  auto genotype = GenotypeFromText(Population, R"(
    I 0
    O 1 Sigmoid
    C 3 : 0 -> 1 -0.5 d=2 off)");
  genotype->Fitness = 4;
  genotype->AdjustedFitness = 2;
  genotype->Tag = 99;
  // Values other than the defaults, so that the zeros expected in the copy show that activation
  // and drawing position were not carried over.
  genotype->NodeList[1]->Value = 0.7;
  genotype->NodeList[1]->XPos = 12;

  auto copy = genotype->Clone();
  ASSERT_EQ(copy->NodeList.Count(), 2);
  ASSERT_EQ(copy->ConnectList.Count(), 1);
  const TConnect& link = *copy->ConnectList[0];
  EXPECT_EQ(link.InnovationID, 3);
  EXPECT_EQ(link.Weight, -0.5);
  EXPECT_EQ(link.Delay, 2);
  EXPECT_FALSE(link.Enabled);
  // Copied genes must belong to the copy; a pointer to the source would tie them to another
  // genotype.
  EXPECT_EQ(link.Genotype, copy.get());
  EXPECT_EQ(copy->NodeList[1]->Genotype, copy.get());
  EXPECT_EQ(copy->NodeList[1]->Value, 0.0);
  EXPECT_EQ(copy->NodeList[1]->XPos, 0.0);
  EXPECT_EQ(copy->Fitness, 4);
  EXPECT_EQ(copy->AdjustedFitness, 2);
  EXPECT_EQ(copy->MaxNodeDepth, genotype->MaxNodeDepth);
  // Unlike the fitness values, the tag is not copied: 99 in the source, 0 here.
  EXPECT_EQ(copy->Tag, 0);
  EXPECT_FALSE(copy->PhenotypePrepared);
}

TEST_F(GenomeTest, CopyToRefusesATargetWithGenes) {
  auto source = GenotypeFromText(Population, "I 0\nO 1\nC 0 : 0 -> 1 1");
  struct TCase {
    const char* Target;
    const char* Message;
  };
  for (const TCase& testCase : {TCase{"I 0", "Still nodes in the Genotype!"}, TCase{"", "Still connects in the Genotype!"}}) {
    auto target = GenotypeFromText(Population, testCase.Target);
    // The second case needs a target with a link but no nodes, since the nodes are checked first.
    // The link is cloned so that two genotypes never hold the same object.
    if (target->NodeList.Empty()) target->ConnectList.Add(source->ConnectList[0]->Clone());
    try {
      source->CopyTo(*target);
      FAIL() << testCase.Message;
    } catch (const EAssertionFailed& error) {
      EXPECT_EQ(error.Message(), testCase.Message);
    }
  }
}

TEST_F(GenomeTest, ClearGenesRecyclesIntoTheCacheLastInFirstOut) {
  auto genotype = GenotypeFromText(Population, "I 0\nO 1\nC 0 : 0 -> 1 1");
  // The cache may already hold objects from earlier tests, so only the growth is checked: two
  // nodes and one link.
  const int cachedNodes = CacheHandler.NodeCache.Count();
  const int cachedLinks = CacheHandler.ConnectCache.Count();
  TNode* lastNode = genotype->NodeList[1];
  genotype->ClearGenes();
  EXPECT_TRUE(genotype->NodeList.Empty());
  EXPECT_TRUE(genotype->ConnectList.Empty());
  EXPECT_EQ(CacheHandler.NodeCache.Count(), cachedNodes + 2);
  EXPECT_EQ(CacheHandler.ConnectCache.Count(), cachedLinks + 1);
  // The node still exists after clearing, so it can be read through the old pointer. It must have
  // been reset before it is handed out again.
  EXPECT_EQ(lastNode->ID, -1);
  EXPECT_EQ(lastNode->YPos, -1.0);
  EXPECT_FALSE(lastNode->IsOutput);

  TGenotype other(&Population);
  EXPECT_EQ(CacheHandler.GetNode(&other), lastNode);
  // The other genotype never took the node into its list, so it has to be returned by hand.
  CacheHandler.RecycleNode(lastNode);
}

TEST_F(GenomeTest, ClearGenesDetectsMiscountedLinks) {
  auto genotype = GenotypeFromText(Population, "I 0\nO 1\nC 0 : 0 -> 1 1");
  // A node that claims a link the genotype does not hold.
  TConnect* const dropped = genotype->ConnectList[0];
  // Empties the list without telling the nodes, which still count one link: hence 0 against 1 in
  // the message.
  genotype->ConnectList.Clear();
  try {
    genotype->ClearGenes();
    FAIL();
  } catch (const EAssertionFailed& error) {
    EXPECT_EQ(error.Message(),
              "There is an error in counting connections, ConnectList.Count = 0 <>  NodeConnectCount = 1!");
  }
  // The nodes have already been released when the assertion is raised, so a failed check does not
  // leave them in the genotype.
  EXPECT_TRUE(genotype->NodeList.Empty());
  // No list holds the link any more: back to the cache, which frees it.
  CacheHandler.RecycleConnect(dropped);
}

TEST_F(GenomeTest, CacheRefusesNothing) {
  try {
    CacheHandler.RecycleNode(nullptr);
    FAIL();
  } catch (const EAssertionFailed& error) {
    EXPECT_EQ(error.Message(), "Can't cache a nil node!");
  }
  try {
    CacheHandler.RecycleConnect(nullptr);
    FAIL();
  } catch (const EAssertionFailed& error) {
    EXPECT_EQ(error.Message(), "Can't cache a nil connect!");
  }
  try {
    TNode node(nullptr);
    FAIL();
  } catch (const EAssertionFailed& error) {
    EXPECT_EQ(error.Message(), "No genotype supplied!");
  }
}

TEST_F(GenomeTest, TextDump) {
  // Must come before the text is read, because the text refers to the function by name.
  RegisterGaussianTransferFunction();
  auto genotype = GenotypeFromText(Population, R"(
    I 0
    O 7 Sigmoid
    H 12 Gaussian
    C 3 : 0 -> 7 -0.53
    C 9 : 12 -> 7 1 off)");
  genotype->NodeList[0]->SetValue(1.0);
  genotype->NodeList[1]->Value = 0.25;
  genotype->NodeList[2]->Value = -0.98;
  EXPECT_EQ(genotype->AsText(),
            "N 0 : Input (Value=1.00)\r\n"
            "N 7 : Output (Sigmoid, Value=0.25)\r\n"
            "N 12 : Hidden (Gaussian, Value=-0.98)\r\n"
            "\r\n"
            "C 3 : 0 -> 7 (Weight=-0.53, Delay=0)\r\n"
            "C 9 : 12 -> 7 (Weight=1.00, DISABLED, Delay=0)\r\n");

  auto noLinks = GenotypeFromText(Population, "I 0");
  // Changes the separator for the whole program; the next SetUp in this fixture sets it back.
  SetDecimalSeparator(',');
  EXPECT_EQ(noLinks->AsText(), "N 0 : Input (Value=0,00)\r\n\r\n");
}

TEST_F(GenomeTest, LinkValidityAndRecurrence) {
  auto genotype = GenotypeFromText(Population, R"(
    I 0
    O 1
    H 2 Sigmoid 50
    C 0 : 0 -> 2 1
    C 1 : 2 -> 2 1
    C 2 : 1 -> 2 1)");
  // A link is recurrent unless it leads to a higher layer: 0 to 50 is forward, 50 to 50 and 100 to
  // 50 are not.
  EXPECT_FALSE(genotype->FindConnect(0)->IsRecurrent());
  EXPECT_TRUE(genotype->FindConnect(1)->IsRecurrent());
  EXPECT_TRUE(genotype->FindConnect(2)->IsRecurrent());
  EXPECT_TRUE(genotype->FindConnect(2)->IsValid());
  // Numbers in use must lie below the counter, so with the counter at 2 link 2 is no longer valid.
  Population.NextInnovation = 2;
  EXPECT_FALSE(genotype->FindConnect(2)->IsValid());
  genotype->FindConnect(0)->SetDelay(9);
  // Delays out of range are brought to the nearest limit instead of being refused: 9 becomes 5 and
  // -2 becomes 0.
  EXPECT_EQ(genotype->FindConnect(0)->Delay, 5);
  genotype->FindConnect(0)->SetDelay(-2);
  EXPECT_EQ(genotype->FindConnect(0)->Delay, 0);
}

}  // namespace
