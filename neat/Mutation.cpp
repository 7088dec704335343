// Mutation: adding links, splitting links with a new node, and perturbing
// weights, enable flags and transfer functions. Every draw is made in a fixed
// order: a run replays exactly from its seed only while that order holds.
#include "uNEATRandom.h"
#include "uNEATStrFunctions.h"
#include "uNeatClasses.h"

namespace {

// Fewer enabled links than this are scanned for a split; more are drawn.
constexpr int SplitScanLimit = 15;
constexpr int SplitDrawLimit = 20;
constexpr double SplitScanChance = 0.3;
constexpr int AddConnectionAttempts = 21;
constexpr double ToggleEnabledChance = 0.025;
constexpr double NewTransferFunctionChance = 0.005;
constexpr double KeepDelayOnSplitChance = 0.8;

TNode& TailNodeOf(const TConnect& connect) {
  TNode* node = connect.Genotype->FindNode(connect.TailNodeID);
  if (node == nullptr)
    throw EAssertionFailed(Format("TailNodeID %d can't be found in genotype", connect.TailNodeID),
                           NEATUnitName);
  return *node;
}

TNode& HeadNodeOf(const TConnect& connect) {
  TNode* node = connect.Genotype->FindNode(connect.HeadNodeID);
  if (node == nullptr)
    throw EAssertionFailed(Format("HeadNodeID %d can't be found in genotype", connect.HeadNodeID),
                           NEATUnitName);
  return *node;
}

// A split of a zero-weight link or of a link from the bias would only add a
// node that carries nothing or a constant.
bool IsSplitCandidate(const TConnect& connect) {
  return connect.Enabled && connect.Weight != 0 && !TailNodeOf(connect).IsBias;
}

}  // namespace

// ---------------------------------------------------------------------------
// TGenotype

void TGenotype::Mutate() {
  const TNEATPopulation& population = Population();
  if (Random() <= population.ConnectionAddChance) {
    AddRandomConnection();
    return;
  }
  if (Random() <= population.ConnectionSplitChance)
    SplitStep();
  else
    WeightStep();
}

void TGenotype::SplitStep() {
  const int enabledLinks = GetSize() - NodeList.Count();
  if (enabledLinks < SplitScanLimit) {
    for (TConnect* connect : ConnectList) {
      if (IsSplitCandidate(*connect) && Random() <= SplitScanChance) {
        connect->MutateSplit();
        return;
      }
    }
    return;
  }
  // Drawing stops at the first enabled link, whether it is split or not.
  for (int draw = 0; draw < SplitDrawLimit; ++draw) {
    TConnect* connect = GetRandomConnect();
    if (IsSplitCandidate(*connect) && !connect->IsRecurrent()) {
      connect->MutateSplit();
      return;
    }
    if (connect->Enabled) return;
  }
}

void TGenotype::WeightStep() {
  const TNEATPopulation& population = Population();
  // MutateWeight leaves a disabled link alone, but its draw is made all the same.
  for (TConnect* connect : ConnectList)
    if (Random() <= population.ConnectionWeightMutationChance) connect->MutateWeight();
  if (Random() <= ToggleEnabledChance) {
    if (TConnect* connect = GetRandomConnect()) connect->ToggleEnabled();
  }
  for (auto node = NodeList.rbegin(); node != NodeList.rend(); ++node)
    if (Random() <= NewTransferFunctionChance) (*node)->SetRandomTransferFunction();
}

void TGenotype::AddRandomConnection() {
  TNEATPopulation& population = Population();
  auto rejected = [&](const TNode* tail, const TNode* head) {
    const bool allowRecurrent = population.AllowRecurrentLinks;
    if (!allowRecurrent && tail == head) return true;
    if (ConnectExists(tail->ID, head->ID)) return true;
    return !allowRecurrent && !(head->YPos > tail->YPos);
  };
  TNode* tail = nullptr;
  TNode* head = nullptr;
  bool found = false;
  for (int attempt = 0; attempt < AddConnectionAttempts && !found; ++attempt) {
    tail = GetRandomNode(false);
    head = GetRandomNode(true);
    found = !rejected(tail, head);
  }
  if (!found) return;

  TConnect* connect = CacheHandler.GetConnect(this);
  connect->TailNodeID = tail->ID;
  connect->HeadNodeID = head->ID;
  connect->Weight = population.GetRandomWeight();
  connect->Enabled = true;
  // Numbered while its delay is still 0, as every link from the cache is; the
  // registry keeps the link itself and compares its later delay.
  connect->InnovationID = population.GetConnectInnovation(connect);
  connect->SetDelay(population.GetRandomDelay());
  ConnectList.Add(connect);
  if (!connect->IsValid())
    throw EAssertionFailed(Format("%d AddRandomConnection failed.", connect->InnovationID),
                           NEATUnitName);
}

// ---------------------------------------------------------------------------
// TConnect

TNode* TConnect::MutateSplit() {
  NEATAssert(IsValid(), "MutateSplit failed, connections is allready invalid!", NEATUnitName);
  if (!Enabled) return nullptr;
  // Both ends are looked up before anything changes, so that a link whose
  // ends are missing leaves the genotype and the registry as they were.
  const TNode& tail = TailNodeOf(*this);
  const TNode& head = HeadNodeOf(*this);
  TNEATPopulation& population = Genotype->Population();
  const TSplitInnovation& split = population.FindSplitInnovation(*this);

  TNode* node = CacheHandler.GetNode(Genotype);
  node->SetRandomTransferFunction();
  node->ID = split.NodeID;
  Genotype->NodeList.Add(node);

  TConnect* inConnect = CacheHandler.GetConnect(Genotype);
  inConnect->TailNodeID = TailNodeID;
  inConnect->HeadNodeID = node->ID;
  inConnect->Enabled = true;
  inConnect->InnovationID = split.InConnectInnovation;
  if (Random() < KeepDelayOnSplitChance)
    inConnect->Delay = Delay;
  else
    inConnect->SetDelay(population.GetRandomDelay());
  Genotype->ConnectList.Add(inConnect);

  TConnect* outConnect = CacheHandler.GetConnect(Genotype);
  outConnect->TailNodeID = node->ID;
  outConnect->HeadNodeID = HeadNodeID;
  outConnect->Enabled = true;
  outConnect->InnovationID = split.OutConnectInnovation;
  outConnect->SetDelay(population.GetRandomDelay());
  Genotype->ConnectList.Add(outConnect);

  node->YPos = (tail.YPos + head.YPos) / 2;
  // The first link passes the signal on unchanged and the second carries the
  // old weight, so the split starts out close to the link it replaces.
  inConnect->Weight = 1.0;
  outConnect->Weight = Weight;

  NEATAssert(inConnect->IsValid(), "MutateSplit failed, Connect1 is invalid!", NEATUnitName);
  NEATAssert(outConnect->IsValid(), "MutateSplit failed, Connect2 is invalid!", NEATUnitName);
  NEATAssert(node->IsValid(), "MutateSplit failed, Node is invalid!", NEATUnitName);

  // A new layer exists when no node with a lower ID already sits at this YPos.
  for (const TNode* layerNode : Genotype->NodeList) {
    if (layerNode->YPos == node->YPos) {
      if (layerNode == node) ++Genotype->MaxNodeDepth;
      break;
    }
  }
  Enabled = false;
  return node;
}

void TConnect::MutateWeight() {
  if (!Enabled) return;
  const TNEATPopulation& population = Genotype->Population();
  if (Random() <= population.ConnectionMutationBigChangeChance)
    Weight = population.GetRandomWeight();
  else
    Weight = Weight + (2 * Random() - 1) * static_cast<double>(population.WeightPeturbationFactor);
  const double maxLinkWeight = population.MaxLinkWeight;
  if (Weight > maxLinkWeight)
    Weight = maxLinkWeight;
  else if (Weight < -maxLinkWeight)
    Weight = -maxLinkWeight;
}
