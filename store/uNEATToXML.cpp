/*
 * Turns a genotype into a Genotype element and back, in a rounded form or an exact one. Writing
 * goes through WriteGenes, which has CheckWritable look at the floats and transfer functions it
 * will write before it touches the element. Reading runs in two stages: TGeneReader collects
 * checked genes while counting node IDs on its own copy of the population's counter, then
 * ApplyGenes puts them into the genotype and raises the real counters. What passes between the
 * stages is a TGenes, and ApplyGenes checks none of it again.
 */
#include "uNEATToXML.h"

#include <cmath>
#include <limits>
#include <unordered_set>

#include "uNEATStrFunctions.h"

namespace {

// One below the type's maximum, 2147483646, so that the "ID + 1" kept as the next free number is
// at most 2147483647 and cannot overflow.
constexpr std::int32_t LargestID = std::numeric_limits<std::int32_t>::max() - 1;

// Folds only A to Z, so the result does not depend on the locale. Texts of different lengths are
// unequal, because std::equal is given both ends.
bool SameTextIgnoringCase(std::string_view left, std::string_view right) {
  return std::equal(left.begin(), left.end(), right.begin(), right.end(), [](char a, char b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(a) == lower(b);
  });
}

// ---------------------------------------------------------------------------
// Writing

void CheckFinite(double value, const std::string& what) {
  if (!std::isfinite(value))
    throw EConvertError(
        Format("%s is %g, which is not a finite number and cannot be stored", what, value));
}

// The form decides how floats are rounded and whether Fitness, disabled links, delays and the bias
// mark are written. CheckWritable and WriteGenes must agree on it, or a value could be written
// unchecked.
enum TGenesForm { gfStore, gfLossless };

// Everything the writer would refuse, found before the element changes.
void CheckWritable(const TGenotype& genotype, TGenesForm form) {
  // Fitness is checked only for the form that writes it; a lossless copy of a genotype whose
  // Fitness is not finite still succeeds.
  if (form == gfStore) CheckFinite(genotype.Fitness, "The genotype's Fitness");
  for (const TNode* node : genotype.NodeList) {
    // WriteGenes reads the function's Name through this pointer.
    NEATAssert(node->TransferFunction != nullptr,
               Format("Node %d has no transfer function!", node->ID), NEATToXMLUnitName);
    CheckFinite(node->XPos, Format("XPos of node %d", node->ID));
    CheckFinite(node->YPos, Format("YPos of node %d", node->ID));
  }
  // A disabled link is left out of the store form, so a bad weight on one does not stop the
  // genotype from being stored.
  for (const TConnect* connect : genotype.ConnectList)
    if (connect->Enabled || form == gfLossless)
      CheckFinite(connect->Weight, Format("Weight of link %d", connect->InnovationID));
}

// Input is tested first: a node flagged as both input and output is written as "input", and the
// reader gives it back as an input only.
const char* NodeTypeText(const TNode& node) {
  if (node.IsInput) return "input";
  if (node.IsOutput) return "output";
  return "hidden";
}

// ---------------------------------------------------------------------------
// Reading: the element is checked and turned into plain genes first, so a
// bad element changes neither the genotype nor the population.

struct TNodeGene {
  // ReadNode has already replaced -1 by a real ID when the gene is handed on.
  std::int32_t ID = 0;
  TTransferFunction* TransferFunction = nullptr;
  double XPos = 0;
  double YPos = 0;
  bool IsInput = false;
  bool IsOutput = false;
  bool IsBias = false;
};

struct TLinkGene {
  std::int32_t InnovationID = 0;
  std::int32_t HeadNodeID = 0;
  std::int32_t TailNodeID = 0;
  double Weight = 0;
  // The defaults of Enabled and Delay are what a link of the store form means, since that form
  // writes neither attribute.
  bool Enabled = true;
  std::int32_t Delay = 0;
};

struct TGenes {
  std::vector<TNodeGene> Nodes;
  std::vector<TLinkGene> Links;
  std::int32_t MaxNodeDepth = 0;
};

std::int32_t IntegerAttribute(TXmlNode element, const char* name, const std::string& where) {
  try {
    // The error is thrown again with the same type and with the element and attribute in front,
    // because the parser knows only the text.
    return StrictXmlInteger(element.Attribute(name));
  } catch (const EConvertError& error) {
    throw EConvertError(where + ", attribute " + name + ": " + error.what());
  }
}

// -1 asks for a new ID; anything else must leave room for ID + 1.
std::int32_t IdentifierAttribute(TXmlNode element, const char* name, const std::string& where) {
  const std::int32_t value = IntegerAttribute(element, name, where);
  if (value < -1 || value > LargestID)
    throw EConvertError(Format("%s, attribute %s: %d is out of range (-1, or 0 to %d)", where, name,
                               value, LargestID));
  return value;
}

// An attribute of the lossless form; Default when the element has none.
bool BoolAttribute(TXmlNode element, const char* name, bool defaultValue,
                   const std::string& where) {
  if (!element.HasAttribute(name)) return defaultValue;
  const std::string text = element.Attribute(name);
  const std::optional<bool> value = ParseXmlBool(text);
  if (!value)
    throw EConvertError(where + ", attribute " + name + ": '" + text +
                        "' is neither True nor False");
  return *value;
}

// A missing child and text that is no number both count as 0; only a number that is not finite is
// an error.
double FiniteChildValue(TXmlNode element, const char* name, const std::string& where) {
  const TXmlNode child = element.FindChild(name);
  double value = 0;
  if (!child) return 0;
  switch (ParseXmlFloat(child.Value(), value)) {
    case TXmlFloatParse::xfpValid:
      return value;
    case TXmlFloatParse::xfpInvalid:
      return 0;
    case TXmlFloatParse::xfpNotFinite:
      break;
  }
  throw EConvertError(where + ": " + name + " '" + child.Value() + "' is not a finite number");
}

// Made for one element: the sets of IDs seen grow with each gene, so reading a second element with
// the same reader would report its repeated IDs as duplicates.
class TGeneReader {
 public:
  explicit TGeneReader(const TNEATPopulation& population)
      : FNextNodeID(population.NextNodeID), FNextInnovation(population.NextInnovation) {}

  TGenes Read(TXmlNode element) {
    TGenes genes;
    for (const TXmlNode child : element.Children()) {
      const std::string name = child.Name();
      // Nodes and links are numbered separately from 1 for the messages: in the order Node, Link,
      // Node, the last is "Node element 2". Children of other names are skipped.
      if (SameTextIgnoringCase(name, "Node"))
        genes.Nodes.push_back(ReadNode(child, genes.Nodes.size() + 1));
      if (SameTextIgnoringCase(name, "Link"))
        genes.Links.push_back(ReadLink(child, genes.Links.size() + 1));
    }
    genes.MaxNodeDepth = IntegerAttribute(element, "MaxNodeDepth", "Genotype element");
    if (genes.MaxNodeDepth < 0)
      throw EConvertError(
          Format("Genotype element, attribute MaxNodeDepth: %d is below 0", genes.MaxNodeDepth));
    return genes;
  }

 private:
  TNodeGene ReadNode(TXmlNode element, std::size_t number) {
    const std::string where = Format("Node element %d", number);
    TNodeGene gene;
    gene.ID = IdentifierAttribute(element, "ID", where);
    // With the counter at 10, nodes given as -1, 25 and -1 get the IDs 10, 25 and 26, since each
    // node read moves the counter past its own ID.
    if (gene.ID == -1) {
      if (FNextNodeID > LargestID) throw EConvertError(where + ": no node ID is left to give it");
      gene.ID = FNextNodeID;
    }
    // IDs handed out above count too: if a node given as -1 got 10, a later node that names 10
    // itself is refused.
    if (!FNodeIDs.insert(gene.ID).second)
      throw EListError(
          Format("%s: node ID %d is given twice. Duplicates are not allowed!", where, gene.ID));
    FNextNodeID = std::max(FNextNodeID, gene.ID + 1);

    const std::string function = element.Attribute("TransferFunction");
    // Without a list of functions, the name is reported as not registered, just like an unknown
    // one.
    gene.TransferFunction =
        TransferFunctionList ? TransferFunctionList->FindByName(function) : nullptr;
    if (!gene.TransferFunction)
      throw EListError(where + ": the transfer function '" + function + "' is not registered");
    gene.XPos = FiniteChildValue(element, "XPos", where);
    gene.YPos = FiniteChildValue(element, "YPos", where);
    const std::string nodeType = element.Attribute("NodeType");
    gene.IsInput = SameTextIgnoringCase(nodeType, "input");
    // Any other text, not just "hidden", leaves both flags false and so makes a hidden node.
    gene.IsOutput = !gene.IsInput && SameTextIgnoringCase(nodeType, "output");
    gene.IsBias = BoolAttribute(element, "Bias", false, where);
    return gene;
  }

  TLinkGene ReadLink(TXmlNode element, std::size_t number) {
    const std::string where = Format("Link element %d", number);
    TLinkGene gene;
    gene.HeadNodeID = element.ReadInteger("HeadNodeID", 0);
    gene.TailNodeID = element.ReadInteger("TailNodeID", 0);
    gene.Weight = FiniteChildValue(element, "Weight", where);
    gene.InnovationID = IdentifierAttribute(element, "InnovationID", where);
    if (!FInnovations.insert(gene.InnovationID).second)
      throw EListError(Format("%s: InnovationID %d is given twice. Duplicates are not allowed!",
                              where, gene.InnovationID));
    FNextInnovation = std::max(FNextInnovation, gene.InnovationID + 1);
    gene.Enabled = BoolAttribute(element, "Enabled", true, where);
    // Asked first because IntegerAttribute treats a missing attribute as an error, while a link of
    // the store form has no Delay and keeps 0.
    if (element.HasAttribute("Delay")) {
      gene.Delay = IntegerAttribute(element, "Delay", where);
      if (gene.Delay < 0 || gene.Delay > TConnect::MaxDelay)
        throw EConvertError(Format("%s, attribute Delay: %d is out of range (0 to %d)", where,
                                   gene.Delay, TConnect::MaxDelay));
    }
    return gene;
  }

  std::int32_t FNextNodeID;
  std::int32_t FNextInnovation;
  std::unordered_set<std::int32_t> FNodeIDs;
  std::unordered_set<std::int32_t> FInnovations;
};

// The old genes are cleared at once, so this may run only on genes that TGeneReader has accepted.
void ApplyGenes(TGenotype& genotype, const TGenes& genes) {
  TNEATPopulation& population = genotype.Population();
  genotype.ClearGenes();
  for (const TNodeGene& gene : genes.Nodes) {
    const std::int32_t id = genotype.AddNode(gene.ID);
    TNode* node = genotype.FindNode(id);
    node->TransferFunction = gene.TransferFunction;
    node->XPos = gene.XPos;
    node->YPos = gene.YPos;
    node->IsInput = gene.IsInput;
    node->IsOutput = gene.IsOutput;
    node->IsBias = gene.IsBias;
    // The counter only rises: at 10, an ID of 4 leaves it at 10 and an ID of 25 makes it 26. New
    // nodes of the population thus stay clear of the IDs just read.
    population.NextNodeID = std::max(population.NextNodeID, id + 1);
  }
  for (const TLinkGene& gene : genes.Links) {
    TConnect* connect = CacheHandler.GetConnect(&genotype);
    connect->HeadNodeID = gene.HeadNodeID;
    connect->TailNodeID = gene.TailNodeID;
    connect->Weight = gene.Weight;
    connect->InnovationID = gene.InnovationID;
    connect->Enabled = gene.Enabled;
    connect->SetDelay(gene.Delay);
    genotype.ConnectList.Add(connect);
    population.NextInnovation = std::max(population.NextInnovation, gene.InnovationID + 1);
  }
  genotype.MaxNodeDepth = genes.MaxNodeDepth;
  // Comes last, when the nodes, the links and MaxNodeDepth are all in place.
  genotype.PreparePhenotype();
}

// Node and Link elements are appended without looking for earlier ones, so an element that already
// holds some keeps them beside the new ones.
void WriteGenes(const TGenotype& genotype, TXmlNode element, TGenesForm form) {
  CheckWritable(genotype, form);
  const bool lossless = form == gfLossless;
  const auto writeFloat = [lossless](TXmlNode target, const char* name, double value) {
    if (lossless)
      target.WriteString(name, XmlExactFloatText(value));
    else
      target.WriteFloat(name, value);
  };
  element.SetName("Genotype");
  element.SetAttribute("MaxNodeDepth", genotype.MaxNodeDepth);
  if (!lossless) element.WriteFloat("Fitness", genotype.Fitness);
  for (const TNode* node : genotype.NodeList) {
    TXmlNode child = element.AddChild("Node");
    child.SetAttribute("ID", node->ID);
    child.SetAttribute("TransferFunction", node->TransferFunction->Name);
    child.SetAttribute("NodeType", NodeTypeText(*node));
    // Written only when true; the reader takes a missing Bias as false.
    if (lossless && node->IsBias) child.SetAttribute("Bias", XmlBoolText(true));
    writeFloat(child, "XPos", node->XPos);
    writeFloat(child, "YPos", node->YPos);
  }
  for (const TConnect* connect : genotype.ConnectList) {
    // Of five links with two disabled, the store form keeps three, and reading it back cannot
    // restore the others.
    if (!connect->Enabled && !lossless) continue;
    TXmlNode child = element.AddChild("Link");
    child.SetAttribute("InnovationID", connect->InnovationID);
    if (lossless) {
      child.SetAttribute("Enabled", XmlBoolText(connect->Enabled));
      child.SetAttribute("Delay", connect->Delay);
    }
    writeFloat(child, "Weight", connect->Weight);
    child.WriteInteger("HeadNodeID", connect->HeadNodeID);
    child.WriteInteger("TailNodeID", connect->TailNodeID);
  }
}

}  // namespace

void GenotypeToXML(const TGenotype& genotype, TXmlNode element) {
  WriteGenes(genotype, element, gfStore);
}

void GenotypeToLosslessXML(const TGenotype& genotype, TXmlNode element) {
  WriteGenes(genotype, element, gfLossless);
}

void XMLToGenotype(TGenotype& genotype, TXmlNode element) {
  // Reading finishes before anything is applied, so an exception here leaves both the genotype and
  // the population's counters untouched.
  const TGenes genes = TGeneReader(genotype.Population()).Read(element);
  ApplyGenes(genotype, genes);
}
