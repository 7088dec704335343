// A genotype as an XML element: round trips and the reader's edge cases.
#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <limits>
#include <sstream>

#include "uGenotypeText.h"
#include "uNEATToXML.h"
#include "uStoreTestSupport.h"

namespace {

// Every gene with full precision, in list order.
std::string GenesText(const TGenotype& genotype) {
  // Links print their delay and the word off, so that what a round trip drops can be seen in the
  // text.
  std::ostringstream text;
  // 17 significant digits tell any two doubles apart, which is why 0.1 appears as
  // 0.10000000000000001. The precision stays set for all the numbers that follow.
  text << std::setprecision(17) << "depth " << genotype.MaxNodeDepth << "\n";
  for (const TNode* node : genotype.NodeList)
    text << "N " << node->ID
         << (node->IsInput    ? " input "
             : node->IsOutput ? " output "
                              : " hidden ")
         << node->TransferFunction->Name << " " << node->XPos << " " << node->YPos << "\n";
  for (const TConnect* connect : genotype.ConnectList)
    text << "L " << connect->InnovationID << " " << connect->TailNodeID << "->"
         << connect->HeadNodeID << " " << connect->Weight << (connect->Enabled ? "" : " off")
         << " d=" << connect->Delay << "\n";
  return text.str();
}

// The sample genotype below after a write and a read.
constexpr const char* SampleReadBack =
    "depth 4\n"
    "N 0 input Sigmoid 0 0\n"
    "N 1 input Sigmoid 0 0\n"
    "N 2 output Gaussian 0 100\n"
    "N 3 hidden Sigmoid 12.5 50\n"
    "N 4 hidden Gaussian -0.00012300000000000001 25\n"
    "L 0 0->2 0.10000000000000001 d=0\n"
    "L 1 1->3 -2.75 d=0\n"
    "L 2 3->2 1.0000000000000001e-05 d=0\n"
    "L 3 3->3 1.23456789012345 d=0\n"
    "L 4 2->4 -0.5 d=0\n"
    "L 6 4->3 3 d=0\n";

class GenotypeXmlTest : public testing::Test {
 protected:
  // The reader looks transfer functions up by name and refuses those that are not registered.
  void SetUp() override { RegisterAllTransferFunctions(); }

  // A genotype with hidden nodes, a recurrent self-link, a delayed recurrent
  // link and a disabled link.
  std::unique_ptr<TGenotype> Sample() {
    // Two links change on the way: link 5 is off and is not written, and link 4 loses its delay of
    // 3. The other links come back as they are here.
    auto genotype = GenotypeFromText(Population, R"(
      I 0
      I 1
      O 2 Gaussian
      H 3 Sigmoid 50
      H 4 Gaussian 25
      C 0 : 0 -> 2 0.1
      C 1 : 1 -> 3 -2.75
      C 2 : 3 -> 2 0.00001
      C 3 : 3 -> 3 1.23456789012345
      C 4 : 2 -> 4 -0.5 d=3
      C 5 : 0 -> 4 0.75 off
      C 6 : 4 -> 3 3
      depth 4)");
    // The text form has no place for XPos. -0.000123 has no exact binary value, so it tests the
    // digits that are written.
    genotype->FindNode(3)->XPos = 12.5;
    genotype->FindNode(4)->XPos = -0.000123;
    // Differs from the 3 that the reading test gives its target, so a fitness taken over from the
    // file would be noticed.
    genotype->Fitness = 7;
    return genotype;
  }

  // Reads the Genotype root of Text into a fresh genotype of Population.
  std::unique_ptr<TGenotype> Read(const std::string& text) {
    // Replaces the fixture's document, so element handles from an earlier call must not be used
    // after this one.
    Document.LoadFromText(text, "genotype");
    auto genotype = std::make_unique<TGenotype>(&Population);
    XMLToGenotype(*genotype, Document.Root());
    return genotype;
  }

  // Genotypes keep a pointer to their population, so it has to outlive those the tests create.
  TTestPopulation Population;
  TXmlDocument Document;
  TDecimalSeparatorPin Separator{'.'};
};

TEST_F(GenotypeXmlTest, RoundTripKeepsTheGenesButNotDisabledLinksOrDelays) {
  const auto source = Sample();
  Document.CreateRoot("Target");
  GenotypeToXML(*source, Document.Root());
  TXmlDocument reloaded;
  reloaded.LoadFromText(Document.SaveToText(), "saved");
  TGenotype target(&Population);
  target.Fitness = 3;
  XMLToGenotype(target, reloaded.Root());

  EXPECT_EQ(GenesText(target), SampleReadBack);
  // The stored fitness is 7, but reading leaves the target's own value alone.
  EXPECT_EQ(target.Fitness, 3);
  EXPECT_TRUE(target.PhenotypePrepared);
  EXPECT_EQ(target.InputNodes.Count(), 2);
  EXPECT_EQ(target.OutputNodes.Count(), 1);
  // Links 1, 3 and 6 end at node 3, so the link from the node to itself counts as incoming too.
  EXPECT_EQ(target.FindNode(3)->IncomingConnects.Count(), 3);
}

TEST_F(GenotypeXmlTest, TheElementHoldsEveryValueInOrder) {
  auto genotype = GenotypeFromText(Population, R"(
    I 0
    O 1
    C 0 : 0 -> 1 0.00001
    C 1 : 1 -> 1 2 off
    depth 2)");
  genotype->Fitness = 2;
  // The writer gives the element the name Genotype, whatever it was called before.
  Document.CreateRoot("Anything");
  GenotypeToXML(*genotype, Document.Root());
  EXPECT_EQ(Document.SaveToText(),
            "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n"
            "<Genotype MaxNodeDepth=\"2\">\r\n"
            "  <Fitness>2</Fitness>\r\n"
            "  <Node ID=\"0\" TransferFunction=\"Sigmoid\" NodeType=\"input\">\r\n"
            "    <XPos>0</XPos>\r\n"
            "    <YPos>0</YPos>\r\n"
            "  </Node>\r\n"
            "  <Node ID=\"1\" TransferFunction=\"Sigmoid\" NodeType=\"output\">\r\n"
            "    <XPos>0</XPos>\r\n"
            "    <YPos>100</YPos>\r\n"
            "  </Node>\r\n"
            "  <Link InnovationID=\"0\">\r\n"
            "    <Weight>1E-5</Weight>\r\n"
            "    <HeadNodeID>1</HeadNodeID>\r\n"
            "    <TailNodeID>0</TailNodeID>\r\n"
            "  </Link>\r\n"
            "</Genotype>\r\n");
}

TEST_F(GenotypeXmlTest, WritingIntoAnElementReplacesItsValuesAndKeepsTheRest) {
  Document.LoadFromText("<Genotype><Name>kept</Name><Fitness>9</Fitness></Genotype>", "existing");
  GenotypeToXML(*GenotypeFromText(Population, "I 0\nO 1"), Document.Root());
  EXPECT_EQ(Document.Root().Child(0).Value(), "kept");
  // The existing Fitness is overwritten where it stands, from 9 to 0, and no second one is added.
  EXPECT_EQ(Document.Root().Child(1).Value(), "0");
  // Name and Fitness, plus one element for each of the two nodes.
  EXPECT_EQ(Document.Root().ChildCount(), 4);
}

TEST_F(GenotypeXmlTest, TheWriterRefusesValuesThatAreNotFiniteBeforeWriting) {
  // Goes through a weight, a position and the fitness with both kinds of bad value; the minus sign
  // at the position also brings in negative infinity.
  for (const double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
    for (int place = 0; place < 3; ++place) {
      auto genotype = Sample();
      if (place == 0) genotype->ConnectList[1]->Weight = bad;
      if (place == 1) genotype->FindNode(3)->YPos = -bad;
      if (place == 2) genotype->Fitness = bad;
      // A fresh root with another name shows that a refused write changes nothing, not even the
      // name. The weight comes late in the element, so all values must be checked before the first
      // is written.
      Document.CreateRoot("Empty");
      EXPECT_THROW(GenotypeToXML(*genotype, Document.Root()), EConvertError) << place;
      EXPECT_EQ(Document.SaveToText(),
                "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<Empty/>\r\n");
    }
  }
}

TEST_F(GenotypeXmlTest, FloatsRoundTripUnderACommaLocale) {
  TCommaLocale locale;
  // Without such a locale the test would prove nothing, so it is skipped rather than passed.
  if (!locale.Active()) GTEST_SKIP() << "no locale with a decimal comma can be had here";
  TDecimalSeparatorPin comma(',');
  const auto source = Sample();
  Document.CreateRoot("Genotype");
  GenotypeToXML(*source, Document.Root());
  const std::string text = Document.SaveToText();
  EXPECT_NE(text.find("<Weight>0,1</Weight>"), std::string::npos);
  // This text has no fraction, so the separator leaves it unchanged.
  EXPECT_NE(text.find("<Weight>1E-5</Weight>"), std::string::npos);
  EXPECT_NE(text.find("<XPos>-0,000123</XPos>"), std::string::npos);

  auto commaCopy = Read(text);
  EXPECT_EQ(GenesText(*commaCopy), SampleReadBack);
  // Under this locale the C library would read "0.75" as 0.
  auto stopCopy = Read(
      "<Genotype MaxNodeDepth=\"1\"><Node ID=\"0\" TransferFunction=\"Sigmoid\" NodeType=\"input\">"
      "<XPos>0.75</XPos><YPos>1,5E-3</YPos></Node></Genotype>");
  // One element mixes a stop and a comma, and both are read: files move between users with
  // different settings.
  EXPECT_EQ(stopCopy->FindNode(0)->XPos, 0.75);
  EXPECT_EQ(stopCopy->FindNode(0)->YPos, 0.0015);
}

TEST_F(GenotypeXmlTest, NodeTypesIgnoreLetterCase) {
  // Element names, function names and node types are matched without regard to case. An unknown
  // type and a missing one both make a hidden node.
  const auto genotype = Read(R"(<Genotype MaxNodeDepth="1">
      <node ID="0" TransferFunction="sigmoid" NodeType="INPUT"/>
      <Node ID="1" TransferFunction="Gaussian" NodeType="Output"/>
      <Node ID="2" TransferFunction="Sigmoid" NodeType="Bias"/>
      <Node ID="3" TransferFunction="Sigmoid"/>
    </Genotype>)");
  EXPECT_EQ(GenesText(*genotype),
            "depth 1\n"
            "N 0 input Sigmoid 0 0\n"
            "N 1 output Gaussian 0 0\n"
            "N 2 hidden Sigmoid 0 0\n"
            "N 3 hidden Sigmoid 0 0\n");
}

TEST_F(GenotypeXmlTest, ReadingRaisesThePopulationCountersOnly) {
  // The highest node ID read is 7, so the node counter rises from 5 to 8. Innovation 12 would ask
  // for 13, but the counter already stands at 20 and must not fall, or numbers would be given out
  // twice.
  Population.NextNodeID = 5;
  Population.NextInnovation = 20;
  std::string text = "<Genotype MaxNodeDepth=\"2\">";
  for (int id = 0; id <= 7; ++id)
    text += "<Node ID=\"" + std::to_string(id) +
            "\" TransferFunction=\"Sigmoid\" NodeType=\"hidden\"/>";
  text +=
      "<Link "
      "InnovationID=\"12\"><HeadNodeID>1</HeadNodeID><TailNodeID>0</TailNodeID></Link></Genotype>";
  Read(text);
  EXPECT_EQ(Population.NextNodeID, 8);
  EXPECT_EQ(Population.NextInnovation, 20);
}

TEST_F(GenotypeXmlTest, AnIDOfMinusOneGetsANewID) {
  // The node stored as -1 takes 10 and moves the counter to 11; the 3 is below it and changes
  // nothing.
  Population.NextNodeID = 10;
  const auto genotype = Read(R"(<Genotype MaxNodeDepth="1">
      <Node ID="-1" TransferFunction="Sigmoid" NodeType="input"/>
      <Node ID="3" TransferFunction="Sigmoid" NodeType="output"/>
    </Genotype>)");
  EXPECT_NE(genotype->FindNode(10), nullptr);
  EXPECT_EQ(Population.NextNodeID, 11);
}

TEST_F(GenotypeXmlTest, MissingValuesReadAsZeroAndLinksMayNameNoNode) {
  // The text "oops" and the missing weight both read as 0. The link's head, node 9, does not
  // exist, yet the link is kept.
  const auto genotype = Read(R"(<Genotype MaxNodeDepth="0">
      <Fitness>7</Fitness>
      <Node ID="0" TransferFunction="Sigmoid" NodeType="input"><YPos>oops</YPos></Node>
      <Link InnovationID="4"><TailNodeID>0</TailNodeID><HeadNodeID>9</HeadNodeID></Link>
    </Genotype>)");
  EXPECT_EQ(GenesText(*genotype),
            "depth 0\n"
            "N 0 input Sigmoid 0 0\n"
            "L 4 0->9 0 d=0\n");
  // The 7 in the file is ignored, so the fresh genotype keeps its 0.
  EXPECT_EQ(genotype->Fitness, 0);
  EXPECT_EQ(genotype->ConnectList.Count(), 1);
}

TEST_F(GenotypeXmlTest, AGenotypeWithoutInputsOrOutputsLoads) {
  const auto genotype = Read(R"(<Genotype MaxNodeDepth="1">
      <Node ID="0" TransferFunction="Sigmoid" NodeType="hidden"/>
    </Genotype>)");
  // Preparing the phenotype has to cope with empty input and output lists.
  EXPECT_TRUE(genotype->PhenotypePrepared);
  EXPECT_EQ(genotype->InputNodes.Count(), 0);
  EXPECT_EQ(genotype->OutputNodes.Count(), 0);
}

TEST_F(GenotypeXmlTest, AFailedReadLeavesTheGenotypeAndThePopulationAsTheyWere) {
  const auto genotype = Sample();
  const std::string before = GenesText(*genotype);
  const int nextNodeID = Population.NextNodeID;
  const int nextInnovation = Population.NextInnovation;
  // MaxNodeDepth is checked after every node and link was read.
  Document.LoadFromText(R"(<Genotype>
      <Node ID="40" TransferFunction="Sigmoid" NodeType="input"/>
      <Link InnovationID="50"><TailNodeID>40</TailNodeID><HeadNodeID>40</HeadNodeID></Link>
    </Genotype>)",
                        "no depth");
  EXPECT_THROW(XMLToGenotype(*genotype, Document.Root()), EConvertError);
  // The genotype still holds its old genes, so the new ones cannot have been put in while reading
  // was under way.
  EXPECT_EQ(GenesText(*genotype), before);
  EXPECT_TRUE(genotype->PhenotypePrepared);
  // The sample has two inputs and the refused file one, so a replaced list would show here.
  EXPECT_EQ(genotype->InputNodes.Count(), 2);
  // Node 40 and innovation 50 would have raised both counters had they been applied.
  EXPECT_EQ(Population.NextNodeID, nextNodeID);
  EXPECT_EQ(Population.NextInnovation, nextInnovation);
}

}  // namespace
