// Stored networks name their transfer functions: every building block is
// written and read by its name, whatever the population draws from, and a
// name nobody registered is refused with a message that names it.
#include <gtest/gtest.h>

#include <string>

#include "uGenotypeText.h"
#include "uNEATToXML.h"
#include "uStoreTestSupport.h"
#include "uTransferFunctionClasses.h"

namespace {

class BuildingBlocksStoreTest : public testing::Test {
 protected:
  void SetUp() override { RegisterAllTransferFunctions(); }

  TTestPopulation Population;
  TXmlDocument Document;
};

TEST_F(BuildingBlocksStoreTest, EveryFunctionIsStoredAndReadByName) {
  std::string text = "I 0\n";
  for (int position = 0; position < TransferFunctionNameCount; ++position) {
    text += "H " + std::to_string(position + 1) + " " + TransferFunctionNames[position] + "\n";
    text += "C " + std::to_string(position) + " : 0 -> " + std::to_string(position + 1) + " 0.5\n";
  }
  const auto source = GenotypeFromText(Population, text);
  Document.CreateRoot("Target");
  GenotypeToXML(*source, Document.Root());
  const std::string saved = Document.SaveToText();
  for (int position = 0; position < TransferFunctionNameCount; ++position)
    EXPECT_NE(
        saved.find(std::string("TransferFunction=\"") + TransferFunctionNames[position] + "\""),
        std::string::npos)
        << TransferFunctionNames[position];

  // Read by a population that draws from Classic alone.
  TXmlDocument reloaded;
  reloaded.LoadFromText(saved, "saved");
  TGenotype target(&Population);
  XMLToGenotype(target, reloaded.Root());
  for (int position = 0; position < TransferFunctionNameCount; ++position)
    EXPECT_EQ(target.FindNode(position + 1)->TransferFunction, (*TransferFunctionList)[position]);
}

TEST_F(BuildingBlocksStoreTest, AnUnknownFunctionIsRefusedByName) {
  Document.LoadFromText(R"(<Genotype MaxNodeDepth="2">
      <Node ID="0" TransferFunction="Sine" NodeType="input"/>
      <Node ID="1" TransferFunction="Sinus" NodeType="output"/>
    </Genotype>)",
                        "genotype");
  TGenotype target(&Population);
  try {
    XMLToGenotype(target, Document.Root());
    ADD_FAILURE() << "read";
  } catch (const EListError& error) {
    EXPECT_EQ(std::string(error.what()),
              "Node element 2: the transfer function 'Sinus' is not registered");
  }
  EXPECT_EQ(target.NodeList.Count(), 0);
}

}  // namespace
