/*
 * Builds genotypes from fixture text and writes genotypes as exact text for comparison.
 * GenotypeFromText hands node and link lines to their helpers, and only after the last line raises
 * the population's counters, sets the depth and prepares the phenotype. What ExactGenesText writes
 * is not the fixture format: its node lines start with N, which GenotypeFromText rejects.
 * TSeededRandom swaps the shared generator's state for as long as the object lives.
 */
#include "uGenotypeText.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>

#include "uNEATRandom.h"

namespace {

TTransferFunction* FunctionNamed(const std::string& name) {
  TTransferFunction* function = TransferFunctionList->FindByName(name);
  if (!function) throw std::invalid_argument("no transfer function named " + name);
  return function;
}

// Without a precision, to_chars gives the shortest text that reads back as the same double, which
// fits the buffer with room to spare.
std::string Exact(double value) {
  char buffer[64];
  return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

void AddNodeLine(TGenotype& genotype, char kind, std::istringstream& line) {
  std::int32_t id = 0;
  line >> id;
  std::string functionName = "Sigmoid";
  double yPos = kind == 'I' ? 0.0 : kind == 'O' ? 100.0 : 50.0;
  // A read that finds the line at its end leaves the default alone: "O 2" keeps Sigmoid and 100,
  // "O 2 Gaussian" keeps 100.
  if (line >> functionName) line >> yPos;
  genotype.AddNode(id);
  TNode* node = genotype.FindNode(id);
  node->IsInput = kind == 'I';
  node->IsOutput = kind == 'O';
  node->TransferFunction = FunctionNamed(functionName);
  node->YPos = yPos;
}

void AddLinkLine(TGenotype& genotype, std::istringstream& line) {
  std::string colon, arrow;
  TConnect* connect = CacheHandler.GetConnect(&genotype);
  connect->Enabled = true;
  line >> connect->InnovationID >> colon >> connect->TailNodeID >> arrow >> connect->HeadNodeID >>
      connect->Weight;
  if (colon != ":" || arrow != "->")
    throw std::invalid_argument("link lines read 'C id : tail -> head weight'");
  std::string option;
  // Options may come in any order: "d=2 off" sets Delay 2, then clears Enabled.
  while (line >> option) {
    if (option == "off")
      connect->Enabled = false;
    else if (option.rfind("d=", 0) == 0)
      connect->SetDelay(std::stoi(option.substr(2)));
    else
      throw std::invalid_argument("unknown link option " + option);
  }
  genotype.ConnectList.Add(connect);
}

}  // namespace

std::unique_ptr<TGenotype> GenotypeFromText(TNEATPopulation& population, std::string_view text) {
  auto genotype = std::make_unique<TGenotype>(&population);
  std::istringstream lines{std::string(text)};
  std::string rawLine;
  int depth = -1;
  while (std::getline(lines, rawLine)) {
    std::istringstream line(rawLine);
    std::string kind;
    if (!(line >> kind)) continue;
    if (kind == "I" || kind == "O" || kind == "H")
      AddNodeLine(*genotype, kind[0], line);
    else if (kind == "C")
      AddLinkLine(*genotype, line);
    else if (kind == "depth")
      line >> depth;
    else
      throw std::invalid_argument("unknown fixture line: " + rawLine);
  }
  // Nodes 0, 2 and 3 at YPos 0, 100 and 50 give three layers and raise NextNodeID to at least 4; a
  // higher counter is kept.
  std::set<double> layers;
  for (const TNode* node : genotype->NodeList) {
    layers.insert(node->YPos);
    population.NextNodeID = std::max(population.NextNodeID, node->ID + 1);
  }
  for (const TConnect* connect : genotype->ConnectList)
    population.NextInnovation = std::max(population.NextInnovation, connect->InnovationID + 1);
  // An explicit "depth 0" is kept; a missing or negative depth falls back to the layer count.
  genotype->MaxNodeDepth = depth >= 0 ? depth : static_cast<int>(layers.size());
  genotype->PreparePhenotype();
  return genotype;
}

// The old state is read in the initialiser list, before SetSeed overwrites it.
TSeededRandom::TSeededRandom(std::uint32_t seed) : FSavedState(RandomGenerator.Seed()) {
  RandomGenerator.SetSeed(seed);
}

TSeededRandom::~TSeededRandom() {
  RandomGenerator.SetSeed(FSavedState);
}

// Genes are written in list order, so the same genes in another order give a different text.
std::string ExactGenesText(const TGenotype& genotype) {
  std::string text = "depth " + std::to_string(genotype.MaxNodeDepth) + "\n";
  for (const TNode* node : genotype.NodeList)
    text += "N " + std::to_string(node->ID) + " " +
            (node->TransferFunction ? node->TransferFunction->Name : "none") +
            (node->IsInput ? " input" : "") + (node->IsOutput ? " output" : "") +
            (node->IsBias ? " bias" : "") + " x=" + Exact(node->XPos) + " y=" + Exact(node->YPos) +
            "\n";
  for (const TConnect* connect : genotype.ConnectList)
    text += "C " + std::to_string(connect->InnovationID) + " : " +
            std::to_string(connect->TailNodeID) + " -> " + std::to_string(connect->HeadNodeID) +
            " " + Exact(connect->Weight) + " d=" + std::to_string(connect->Delay) +
            (connect->Enabled ? "" : " off") + "\n";
  return text;
}
