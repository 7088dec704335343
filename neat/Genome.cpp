// Node and link genes, genotypes, and the object cache.
#include <memory>
#include <new>

#include "uNEATRandom.h"
#include "uNEATStrFunctions.h"
#include "uNeatClasses.h"

// Builds, copies, describes and recycles the nodes and links that make up a genotype. GetNode and
// GetConnect hand out genes from one global cache; the genotype fills them in and keeps them in
// its lists until ClearGenes gives them back, while a genotype destroyed with genes still in it
// deletes them. Links name their ends by node ID, so a copied gene only needs its Genotype pointer
// set to the new owner. PreparePhenotype has to turn those IDs into pointers before a built or
// copied network can be iterated. The cache is defined first because globals of one source file
// are constructed in order of definition.
TCacheHandler CacheHandler;

namespace {
// The engine's start-up: the cache above exists, then "Sigmoid" becomes the
// first transfer function, the one every input node of an initial network gets.
struct TEngineStartup {
  TEngineStartup() {
    RegisterTransferFunction("Main", "Sigmoid", std::make_unique<TTransferFunctionSigmoid>());
  }
} EngineStartup;
}  // namespace

// The ID is the node's key in the list, so it is set before the node is added, as AddNode,
// BuildInitialNetwork and Clone do.
std::int32_t TNodeList::GetKey(const TNode* item) const {
  return item->ID;
}
std::int32_t TConnectList::GetKey(const TConnect* item) const {
  return item->InnovationID;
}

// ---------------------------------------------------------------------------
// TNode

TNode::TNode(TGenotype* genotype) {
  NEATAssert(genotype != nullptr, "No genotype supplied!", NEATUnitName);
  Genotype = genotype;
  SetValue(0);
  OldValue = 0;
  // Only a newly constructed node gets its function here; one taken from the cache keeps the
  // function it had before.
  TransferFunction = TNEATPopulation::GetRandomTransferFunction(*genotype);
}

TNode::~TNode() {
  ResetForReuse();
}

// The result is only returned, not stored: Iterate passes it to SetValue and skips input nodes,
// whose values come from outside.
double TNode::CalculateValue() {
  NEATAssert(TransferFunction != nullptr, "The node has no transfer function assigned!",
             NEATUnitName);
  return TransferFunction->CalculateValue(*this);
}

// IDs run from 0 to NextNodeID - 1, so a node fresh from the cache, with ID -1, is not valid yet.
bool TNode::IsValid() const {
  return ID >= 0 && ID < Genotype->Population().NextNodeID;
}

// Genotype is copied as well, so a caller that copies between genotypes must set it back to the
// new owner, as CopyTo and Crossover do. IncomingConnects is not copied, since those pointers lead
// to the source's links.
void TNode::AssignFrom(const TNode& source) {
  ID = source.ID;
  IsInput = source.IsInput;
  IsOutput = source.IsOutput;
  TransferFunction = source.TransferFunction;
  Genotype = source.Genotype;
  YPos = source.YPos;
  IsBias = source.IsBias;
  SetValue(0);
}

TNode* TNode::Clone() const {
  TNode* node = CacheHandler.GetNode(Genotype);
  node->AssignFrom(*this);
  return node;
}

void TNode::SetRandomTransferFunction() {
  TransferFunction = TNEATPopulation::GetRandomTransferFunction(*Genotype);
}

// TransferFunction and Genotype are left as they are: GetNode replaces the genotype, and whoever
// takes the node decides on the function. Clearing IncomingConnects only drops pointers, because
// the links belong to the genotype's ConnectList.
void TNode::ResetForReuse() {
  ID = -1;
  SetValue(0);
  OldValue = 0;
  IncomingConnects.Clear();
  IsInput = false;
  IsOutput = false;
  IsBias = false;
  YPos = -1.0;
}

// A node that is both input and output is described as an input. A hidden node with ID 7 starts "N
// 7 : Hidden (Sigmoid, Value=".
std::string TNode::AsText() const {
  std::string description;
  if (IsInput) {
    description = Format("Input (Value=%f)", Value);
  } else {
    const std::string functionName =
        TransferFunction ? TransferFunction->Name : std::string("none");
    const std::string inner = Format("%s, Value=%f", functionName, Value);
    description = Format(IsOutput ? "Output (%s)" : "Hidden (%s)", inner);
  }
  return Format("N %d : %s", ID, description);
}

// ---------------------------------------------------------------------------
// TConnect

TConnect::TConnect(TGenotype* genotype) : Genotype(genotype) {}

// Unlike TNode::AssignFrom this leaves Genotype alone. TailNode is not copied either, as it would
// point into the source's network; PreparePhenotype looks it up from TailNodeID.
void TConnect::AssignFrom(const TConnect& source) {
  InnovationID = source.InnovationID;
  TailNodeID = source.TailNodeID;
  HeadNodeID = source.HeadNodeID;
  Weight = source.Weight;
  Enabled = source.Enabled;
  Delay = source.Delay;
}

TConnect* TConnect::Clone() const {
  TConnect* connect = CacheHandler.GetConnect(Genotype);
  connect->AssignFrom(*this);
  return connect;
}

// Only the number ranges are checked against the population's counters. Whether both ends exist in
// this genotype is a separate question, which IsRecurrent answers by throwing.
bool TConnect::IsValid() const {
  const TNEATPopulation& population = Genotype->Population();
  auto validNode = [&](std::int32_t id) { return id >= 0 && id < population.NextNodeID; };
  return InnovationID >= 0 && InnovationID < population.NextInnovation && validNode(TailNodeID) &&
         validNode(HeadNodeID);
}

bool TConnect::IsRecurrent() const {
  const TNode* tail = Genotype->FindNode(TailNodeID);
  const TNode* head = Genotype->FindNode(HeadNodeID);
  // Not NEATAssert: these checks run for every link, and their messages
  // would be formatted every time.
  if (tail == nullptr)
    throw EAssertionFailed(Format("TailNodeID %d can't be found in genotype", TailNodeID),
                           NEATUnitName);
  if (head == nullptr)
    throw EAssertionFailed(Format("HeadNodeID %d can't be found in genotype", HeadNodeID),
                           NEATUnitName);
  // Equal heights count as recurrent, which covers self-links and links within a layer. From an
  // input at 0 to an output at 100 the test 0 >= 100 fails, so the link is forward; an output
  // linked to itself gives 100 >= 100.
  return tail->YPos >= head->YPos;
}

// Out-of-range delays are pulled to the nearest bound rather than refused: -3 becomes 0, and
// anything above MaxDelay becomes MaxDelay.
void TConnect::SetDelay(std::int32_t delay) {
  Delay = std::clamp(delay, 0, MaxDelay);
}

// ---------------------------------------------------------------------------
// TGenotype

TGenotype::TGenotype(TNEATPopulation* population) : NEATPopulation(population) {}

// Genes are deleted here, not recycled. After ClearGenes the lists are empty, so cached genes are
// not freed a second time.
TGenotype::~TGenotype() {
  for (TNode* node : NodeList) delete node;
  for (TConnect* connect : ConnectList) delete connect;
}

TNEATPopulation& TGenotype::Population() const {
  NEATAssert(NEATPopulation != nullptr, "The genotype belongs to no population!", NEATUnitName);
  return *NEATPopulation;
}

// Numbering starts at 0 in every genotype, so networks built with the same counts and settings
// give the same link the same innovation number, which is what lets Crossover match them. With two
// inputs, one output and both connect settings on, the output is node 2 and the links are 0: 2->2,
// 1: 0->2, 2: 1->2.
void TGenotype::BuildInitialNetwork(int inputCount, int outputCount) {
  TNEATPopulation& population = Population();
  std::int32_t nextNodeID = 0;
  std::int32_t nextInnovation = 0;
  auto addInitialLink = [&](std::int32_t tailNodeID, std::int32_t headNodeID) {
    TConnect* connect = CacheHandler.GetConnect(this);
    connect->Weight = population.GetRandomWeight();
    connect->Enabled = true;
    // One link in ten starts disabled.
    if (Random() >= 0.9) connect->Enabled = false;
    connect->TailNodeID = tailNodeID;
    connect->HeadNodeID = headNodeID;
    connect->InnovationID = nextInnovation++;
    connect->SetDelay(population.GetRandomDelay());
    ConnectList.Add(connect);
  };

  for (int i = 0; i < inputCount; ++i) {
    TNode* node = CacheHandler.GetNode(this);
    node->ID = nextNodeID++;
    node->IsInput = true;
    node->YPos = 0.0;
    node->TransferFunction = (*TransferFunctionList)[0];
    NodeList.Add(node);
  }
  for (int i = 0; i < outputCount; ++i) {
    TNode* node = CacheHandler.GetNode(this);
    node->ID = nextNodeID;
    node->IsOutput = true;
    // A cached node still carries its former function, so one is drawn here for every output; a
    // newly constructed node thus has its function chosen twice.
    node->SetRandomTransferFunction();
    node->YPos = 100.0;
    NodeList.Add(node);
    if (population.ConnectOutputOfInitialPop) addInitialLink(nextNodeID, nextNodeID);
    if (population.ConnectNodesOfInitialPop)
      for (std::int32_t input = 0; input < inputCount; ++input) addInitialLink(input, nextNodeID);
    ++nextNodeID;
  }
  // Two layers, inputs and outputs: PassesFromDepth makes at most 2 - 1 = 1 pass of this.
  MaxNodeDepth = 2;
}

// An id of -1 asks the population for a new ID; any other value is used as given.
std::int32_t TGenotype::AddNode(std::int32_t id) {
  TNode* node = CacheHandler.GetNode(this);
  node->ID = id == -1 ? Population().GetNewNodeID() : id;
  try {
    NodeList.Add(node);
  } catch (...) {
    // No list holds the node when Add fails, so it would leak if it did not go back to the cache.
    CacheHandler.RecycleNode(node);
    throw;
  }
  return node->ID;
}

TConnect* TGenotype::AddConnect(std::int32_t tailNodeID, std::int32_t headNodeID, double weight) {
  // Both ends are checked before a link is taken from the cache, so these exceptions leave nothing
  // to give back.
  if (FindNode(tailNodeID) == nullptr)
    throw EAssertionFailed(Format("TailNodeID %d can't be found in genotype", tailNodeID),
                           NEATUnitName);
  if (FindNode(headNodeID) == nullptr)
    throw EAssertionFailed(Format("HeadNodeID %d can't be found in genotype", headNodeID),
                           NEATUnitName);
  TNEATPopulation& population = Population();
  TConnect* connect = CacheHandler.GetConnect(this);
  connect->Weight = weight;
  connect->Enabled = true;
  connect->TailNodeID = tailNodeID;
  connect->HeadNodeID = headNodeID;
  // The population is handed the link itself to number it, so both ends must be filled in first.
  connect->InnovationID = population.GetConnectInnovation(connect);
  // Random(0) still takes a step of the generator, so the draw is made
  // whatever the setting; it yields 0 when no delay is allowed.
  connect->SetDelay(Random(population.MaxConnectionDelay));
  ConnectList.Add(connect);
  return connect;
}

// Direction matters, so 3->5 does not match 5->3, and a disabled link still counts as existing.
bool TGenotype::ConnectExists(std::int32_t tailNodeID, std::int32_t headNodeID) const {
  for (const TConnect* connect : ConnectList)
    if (connect->TailNodeID == tailNodeID && connect->HeadNodeID == headNodeID) return true;
  return false;
}

TNode* TGenotype::GetRandomNode(bool excludeInputs) const {
  NEATAssert(!NodeList.Empty(), "No nodes to choose from!", NEATUnitName);
  if (excludeInputs) {
    // A genotype read from a file may hold inputs only; drawing would never end.
    bool anyNonInput = false;
    for (const TNode* node : NodeList) anyNonInput = anyNonInput || !node->IsInput;
    NEATAssert(anyNonInput, "No nodes to choose from!", NEATUnitName);
  }
  TNode* node = nullptr;
  // Inputs are drawn and rejected, which keeps the choice even among the remaining nodes. With
  // nine inputs and one output this takes ten draws on average.
  do {
    node = NodeList[Random(NodeList.Count())];
  } while (excludeInputs && node->IsInput);
  NEATAssert(node->IsValid(), "GetRandomNode failed", NEATUnitName);
  return node;
}

TConnect* TGenotype::GetRandomConnect() const {
  if (ConnectList.Empty()) return nullptr;
  return ConnectList[Random(ConnectList.Count())];
}

// The limit on draws makes the search end even when every link is disabled. Null can therefore
// come back although an enabled link exists: with half the links disabled, the chance is 1 in
// 32768. Callers must handle null.
TConnect* TGenotype::GetRandomEnabledConnect() const {
  for (int draw = 0; draw < 15; ++draw) {
    TConnect* connect = GetRandomConnect();
    if (connect && connect->Enabled) return connect;
  }
  return nullptr;
}

// Inputs and outputs count too: three nodes and three links, one of them disabled, give 3 + 2 = 5.
int TGenotype::GetSize() const {
  int enabledLinks = 0;
  for (const TConnect* connect : ConnectList)
    if (connect->Enabled) ++enabledLinks;
  return NodeList.Count() + enabledLinks;
}

int TGenotype::GetHiddenNodeCount() const {
  int hidden = 0;
  for (const TNode* node : NodeList)
    if (!node->IsInput && !node->IsOutput) ++hidden;
  return hidden;
}

// The target must be empty, since its genes would otherwise mix with the copies. Only genes and
// figures are copied, not the input, output and evaluation lists, so the target needs its own
// PreparePhenotype.
void TGenotype::CopyTo(TGenotype& target) const {
  target.SpeciesHint = SpeciesHint;
  NEATAssert(target.NodeList.Empty(), "Still nodes in the Genotype!", NEATUnitName);
  NEATAssert(target.ConnectList.Empty(), "Still connects in the Genotype!", NEATUnitName);
  target.NodeList.Reserve(NodeList.Count());
  for (const TNode* node : NodeList) {
    TNode* copy = node->Clone();
    copy->Genotype = &target;
    target.NodeList.Add(copy);
  }
  target.ConnectList.Reserve(ConnectList.Count());
  for (const TConnect* connect : ConnectList) {
    TConnect* copy = connect->Clone();
    copy->Genotype = &target;
    target.ConnectList.Add(copy);
  }
  // BreedBySpecies relies on the copied AdjustedFitness when it fills leftover slots by selecting
  // among children not yet evaluated.
  target.Fitness = Fitness;
  target.AdjustedFitness = AdjustedFitness;
  target.NEATPopulation = NEATPopulation;
  target.MaxNodeDepth = MaxNodeDepth;
}

std::unique_ptr<TGenotype> TGenotype::Clone() const {
  auto copy = std::make_unique<TGenotype>(NEATPopulation);
  CopyTo(*copy);
  return copy;
}

void TGenotype::ClearGenes() {
  int nodeConnectCount = 0;
  for (TNode* node : NodeList) {
    // Counted before the node is recycled, because RecycleNode empties IncomingConnects. A link
    // enters the list of its head node only, and disabled links enter none, so the sum may fall
    // below ConnectList.Count() but not exceed it: ten links with two disabled give at most 8.
    nodeConnectCount += node->IncomingConnects.Count();
    CacheHandler.RecycleNode(node);
  }
  // The nodes now belong to the cache, so every list that still points at them is emptied before
  // anything below can throw.
  NodeList.Clear();
  InputNodes.Clear();
  OutputNodes.Clear();
  NodeEvaluationList.Clear();
  SinglePass = false;
  // Not NEATAssert: every genotype of every generation passes here.
  if (ConnectList.Count() < nodeConnectCount)
    throw EAssertionFailed(Format("There is an error in counting connections, ConnectList.Count = "
                                  "%d <>  NodeConnectCount = %d!",
                                  ConnectList.Count(), nodeConnectCount),
                           NEATUnitName);
  for (TConnect* connect : ConnectList) CacheHandler.RecycleConnect(connect);
  ConnectList.Clear();
}

std::string TGenotype::AsText() const {
  std::string text;
  for (const TNode* node : NodeList) text += node->AsText() + "\r\n";
  text += "\r\n";
  for (const TConnect* connect : ConnectList)
    text += Format("C %d : %d -> %d (Weight=%f%s, Delay=%d)", connect->InnovationID,
                   connect->TailNodeID, connect->HeadNodeID, connect->Weight,
                   IfThenStr(connect->Enabled, "", ", DISABLED"), connect->Delay) +
            "\r\n";
  return text;
}

// ---------------------------------------------------------------------------
// TCacheHandler

TCacheHandler::TCacheHandler() {
  // Recycled nodes all have ID -1, so the cache has to accept equal keys.
  NodeCache.Duplicates = dupAccept;
  ConnectCache.Duplicates = dupAccept;
}

TCacheHandler::~TCacheHandler() {
  FreeAll();
}

TNode* TCacheHandler::GetNode(TGenotype* genotype) {
  TNode* node = nullptr;
  if (NodeCache.Empty()) {
    node = new TNode(genotype);
  } else {
    // The node leaves the cache with its fields reset, and the caller must give it an ID before
    // adding it to a genotype.
    node = NodeCache.ExtractLast();
    node->Genotype = genotype;
  }
  NEATAssert(node != nullptr, "Failed to retrieve a node!", NEATUnitName);
  return node;
}

TConnect* TCacheHandler::GetConnect(TGenotype* genotype) {
  TConnect* connect = nullptr;
  if (ConnectCache.Empty()) {
    connect = new TConnect(genotype);
  } else {
    connect = ConnectCache.ExtractLast();
    connect->Genotype = genotype;
  }
  NEATAssert(connect != nullptr, "Failed to retrieve a Connect!", NEATUnitName);
  return connect;
}

// Recycling never fails: a cache that cannot grow (memory is exhausted)
// frees the object instead. A failure half way through emptying a genotype
// would leave objects both in the cache and in the genotype, each to be
// freed by both.
void TCacheHandler::RecycleNode(TNode* node) {
  NEATAssert(node != nullptr, "Can't cache a nil node!", NEATUnitName);
  // The reset comes before Add, so the node is filed under the key -1 that it keeps while cached.
  node->ResetForReuse();
  try {
    NodeCache.Add(node);
  } catch (const std::bad_alloc&) {
    delete node;
  }
}

void TCacheHandler::RecycleConnect(TConnect* connect) {
  NEATAssert(connect != nullptr, "Can't cache a nil connect!", NEATUnitName);
  connect->ResetForReuse();
  try {
    ConnectCache.Add(connect);
  } catch (const std::bad_alloc&) {
    delete connect;
  }
}

// Clearing after the deletes leaves no dangling pointers, so the cache can be used or freed again
// afterwards.
void TCacheHandler::FreeAll() {
  for (TNode* node : NodeCache) delete node;
  NodeCache.Clear();
  for (TConnect* connect : ConnectCache) delete connect;
  ConnectCache.Clear();
}
