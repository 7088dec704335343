// The NEAT engine: genome (nodes, links, genotypes), the object cache, the
// population with its settings, identifiers, species and batch runs, and the
// abstract fitness monitor it reports to.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "uNEATComponent.h"
#include "uNEATMisc.h"
#include "uTransferFunctionClasses.h"

class TNode;
class TConnect;
class TGenotype;
class TNEATPopulation;
class TSpecies;
class TfrmFitnessMonitorBase;

inline constexpr const char* NEATUnitName = "uNeatClasses";

class TNodeList : public TSortedList<TNode> {
 public:
  using TSortedList<TNode>::TSortedList;

 protected:
  std::int32_t GetKey(const TNode* item) const override;
};

class TConnectList : public TSortedList<TConnect> {
 public:
  using TSortedList<TConnect>::TSortedList;

 protected:
  std::int32_t GetKey(const TConnect* item) const override;
};

// One node gene; after PreparePhenotype also a neuron of the running network.
class TNode {
 public:
  explicit TNode(TGenotype* genotype);
  virtual ~TNode();
  TNode(const TNode&) = delete;
  TNode& operator=(const TNode&) = delete;

  double Value = 0;
  bool IsOutput = false;
  // The client feeds this node the constant 1; links from it are never split.
  bool IsBias = false;
  bool IsInput = false;
  double OldValue = 0;
  double XPos = 0;
  double YPos = 0;
  std::int32_t ID = -1;
  // Enabled links whose head is this node, filled by PreparePhenotype.
  TConnectList IncomingConnects{true};
  TTransferFunction* TransferFunction = nullptr;
  TGenotype* Genotype = nullptr;

  virtual double CalculateValue();
  void SetValue(double value) {
    Value = value;
    if (IsInput) OldValue = value;
  }
  bool IsValid() const;
  void AssignFrom(const TNode& source);
  TNode* Clone() const;
  void SetRandomTransferFunction();
  void ResetForReuse();
  std::string AsText() const;
};

// One link gene with its delay line.
class TConnect {
 public:
  static constexpr int MaxDelay = 5;

  explicit TConnect(TGenotype* genotype);
  virtual ~TConnect() = default;
  TConnect(const TConnect&) = delete;
  TConnect& operator=(const TConnect&) = delete;

  bool Enabled = false;
  double Weight = 1.0;
  std::int32_t HeadNodeID = 0;
  std::int32_t InnovationID = 0;
  std::int32_t TailNodeID = 0;
  TGenotype* Genotype = nullptr;
  // Resolved by PreparePhenotype; meaningful only while the genotype is prepared.
  TNode* TailNode = nullptr;
  std::int32_t Delay = 0;
  std::array<double, MaxDelay + 1> DelayBuffer{};

  void AssignFrom(const TConnect& source);
  TConnect* Clone() const;
  bool IsValid() const;
  bool IsRecurrent() const;
  void ToggleEnabled() { Enabled = !Enabled; }
  void SetDelay(std::int32_t delay);
  bool MatchesGene(const TConnect& other) const {
    return TailNodeID == other.TailNodeID && HeadNodeID == other.HeadNodeID && Delay == other.Delay;
  }
  void ClearDelayBuffer() { DelayBuffer.fill(0.0); }
  void ResetForReuse() {
    Delay = 0;
    ClearDelayBuffer();
  }

  // What the link delivers in this iteration; a delay d returns a value d+1
  // calls after it was computed.
  double Transmit() {
    const double value = TailNode->Value * Weight;
    if (Delay == 0) return value;
    const double result = DelayBuffer[0];
    for (int i = 0; i < Delay; ++i)
      DelayBuffer[static_cast<std::size_t>(i)] = DelayBuffer[static_cast<std::size_t>(i) + 1];
    DelayBuffer[static_cast<std::size_t>(Delay)] = value;
    return result;
  }

  // Mutation.
  TNode* MutateSplit();
  void MutateWeight();
};

enum TIterationState { isPreIterations, isMidIterations, isPostIterations };

// The order in which Iterate computes the nodes. aoNodeID: ascending ID, the
// population's ActivationIterations passes. aoDepth: a network without a
// cycle (and without delays) is computed in one pass in depth order, each
// node after every node that feeds it; a network with a cycle keeps the
// passes of aoNodeID.
enum TActivationOrder { aoNodeID, aoDepth };

// One individual: its genes, and its network once prepared.
class TGenotype {
 public:
  explicit TGenotype(TNEATPopulation* population);
  ~TGenotype();
  TGenotype(const TGenotype&) = delete;
  TGenotype& operator=(const TGenotype&) = delete;

  bool PhenotypePrepared = false;
  // NodeEvaluationList is in depth order and the network has no cycle, so
  // one pass computes it: set by PreparePhenotype under aoDepth.
  bool SinglePass = false;
  double Fitness = 0;
  double AdjustedFitness = 0;
  std::int32_t MaxNodeDepth = 0;
  // Free for the client; the engine never reads or copies it.
  std::int32_t Tag = 0;
  std::int32_t InputCursor = 0;
  std::int32_t ExpectedOffspring = 0;
  // Owns its links.
  TConnectList ConnectList{true};
  TNEATPopulation* NEATPopulation = nullptr;
  TNodeList InputNodes{false};
  TNodeList NodeEvaluationList{false};
  TNodeList OutputNodes{false};
  // Owns its nodes.
  TNodeList NodeList{true};
  TSpecies* SpeciesHint = nullptr;

  // The population; fails when the genotype has none.
  TNEATPopulation& Population() const;

  // Construction.
  void BuildInitialNetwork(int inputCount, int outputCount);
  std::int32_t AddNode(std::int32_t id);
  TConnect* AddConnect(std::int32_t tailNodeID, std::int32_t headNodeID, double weight);
  bool ConnectExists(std::int32_t tailNodeID, std::int32_t headNodeID) const;
  TNode* FindNode(std::int32_t id) const { return NodeList.FindItem(id); }
  TConnect* FindConnect(std::int32_t innovationID) const {
    return ConnectList.FindItem(innovationID);
  }
  TNode* GetRandomNode(bool excludeInputs) const;
  TConnect* GetRandomConnect() const;
  TConnect* GetRandomEnabledConnect() const;
  int GetSize() const;
  int GetHiddenNodeCount() const;
  void CopyTo(TGenotype& target) const;
  std::unique_ptr<TGenotype> Clone() const;
  void ClearGenes();
  std::string AsText() const;

  // Activation.
  void PreparePhenotype();
  void ResetValues();
  void AddInputValue(double value) { InputNodes[InputCursor++]->SetValue(value); }
  void SetInputValue(int index, double value) { InputNodes[index]->SetValue(value); }
  void Iterate(int iterationCount = -1);
  // The passes ActivationIterations 0 asks for: one fewer than MaxNodeDepth,
  // at most MaxActivationPasses, so that a genotype read with an absurd
  // depth cannot make one evaluation run for hours.
  int PassesFromDepth() const;
  double GetOutputValue(int index) const { return OutputNodes[index]->Value; }
  bool IsRelaxed() const;

  // Mutation.
  void Mutate();
  void AddRandomConnection();

  // Crossover, identity and relatedness.
  void Crossover(const TGenotype* mother, const TGenotype* father);
  bool IsIdentical(const TGenotype& other) const;
  double CalculateRelatedness(const TGenotype& other) const;

 private:
  void SplitStep();
  void WeightStep();
  // Puts NodeEvaluationList in depth order when the network has no cycle;
  // returns whether it did.
  bool OrderByDepth();
};

// The most passes one evaluation of a network runs, whatever the depth or
// the setting asks for: more than any evolved network needs.
inline constexpr int MaxActivationPasses = 1000;

// Recycles nodes and links, last in, first out. It owns the spare objects.
class TCacheHandler {
 public:
  TCacheHandler();
  ~TCacheHandler();
  TCacheHandler(const TCacheHandler&) = delete;
  TCacheHandler& operator=(const TCacheHandler&) = delete;

  TNodeList NodeCache{false};
  TConnectList ConnectCache{false};

  TNode* GetNode(TGenotype* genotype);
  TConnect* GetConnect(TGenotype* genotype);
  void RecycleNode(TNode* node);
  void RecycleConnect(TConnect* connect);
  void FreeAll();
};

// The process-wide cache, created at engine start-up.
extern TCacheHandler CacheHandler;

// One split made in the current breeding.
class TSplitInnovation {
 public:
  std::int32_t NodeID = 0;
  std::int32_t InConnectInnovation = 0;
  std::int32_t SplitCount = 0;
  std::int32_t ConnectInnovation = 0;
  std::int32_t OutConnectInnovation = 0;
};

// A list of genotypes with checked access; owning or not as its holder says.
class TGenotypeList : public TObjectRefList<TGenotype> {
 public:
  // Returns every genotype's nodes and links to the cache and frees the
  // genotypes; the list is empty afterwards even when a genotype's
  // bookkeeping turns out broken, so it never holds freed genotypes. Returns
  // the first such failure.
  std::exception_ptr DestroyAll() noexcept;
};

class TSpeciesList : public TObjectRefList<TSpecies> {};

enum TSelectionType { stFitProp, stSpecies, stTournament, stLocalTournament };
enum TSpeciesFitnessMethod { sfmAverageFitness, sfmHighestFitness };

using TOnCalculateFitness = std::function<double(TNEATPopulation& population, TGenotype& genotype)>;
using TOnShowBestIndividual = std::function<double(TNEATPopulation& population, TGenotype& genotype,
                                                   bool differentFromPrevious)>;
using TOnPrepareInitialGenotype =
    std::function<void(TNEATPopulation& population, TGenotype& genotype)>;
using TOnGenotypeIteration =
    std::function<void(TNEATPopulation& population, TGenotype& genotype, TIterationState state)>;
using TNotifyEvent = std::function<void(TComponent* sender)>;

// A group of related genotypes that share fitness and breed among themselves.
class TSpecies {
 public:
  explicit TSpecies(TNEATPopulation* population);
  ~TSpecies();
  TSpecies(const TSpecies&) = delete;
  TSpecies& operator=(const TSpecies&) = delete;

  TNEATPopulation* NEATPopulation = nullptr;
  bool DeadSpecies = false;
  double FitnessSum = 0;
  double AdjustedFitnessSum = 0;
  double SpeciesPunish = 0;
  double OldChampionFitness = 0;
  std::int32_t BirthGeneration = 0;
  std::int32_t MemberCount = 0;
  std::int32_t SpeciesID = 0;
  std::int32_t Color = 0;
  std::int32_t ExpectedOffspringCount = 0;
  std::int32_t LastImprovementGeneration = 0;
  // Owned private copy that new genotypes are compared with.
  std::unique_ptr<TGenotype> DefiningMember;
  TGenotype* Champion = nullptr;
  // The members; the list does not own them.
  TGenotypeList Genotypes;

  void AddGenotype(TGenotype* genotype);
  void CalculateExpectedOffspring();
  void CullToSurvivalThreshold();
  void CalculateAdjustedFitnessSum();
  TGenotype* SelectMember();
};

// The evolution engine.
class TNEATPopulation : public TComponent {
 public:
  explicit TNEATPopulation(TComponent* owner);
  ~TNEATPopulation() override;

  // Settings.
  std::int32_t PopulationSize = 150;
  std::int32_t SpeciesTargetCount = 0;
  double ReproduceMutateRate = 0.25;
  double MinSpeciesRelatedness = 3.0;
  TSelectionType SelectionType = stSpecies;
  std::int32_t InputNodeCount = 1;
  std::int32_t OutputNodeCount = 1;
  std::int32_t GenerationsToRun = 65;
  double TargetFitness = 0.1;
  bool UseFitnessMonitor = true;
  std::int32_t TournamentSize = 7;
  std::int32_t TournamentRange = 14;
  double ConnectionWeightMutationChance = 0.8;
  double ConnectionMutationBigChangeChance = 0.1;
  bool MutateCrossed = true;
  bool ConnectNodesOfInitialPop = true;
  bool ConnectOutputOfInitialPop = false;
  std::int32_t ActivationIterations = 1;
  // Read by PreparePhenotype.
  TActivationOrder ActivationOrder = aoNodeID;
  bool AllowRecurrentLinks = true;
  double SurvivalThreshold() const { return FSurvivalThreshold; }
  // Fails unless 0 < Value < 1, keeping the old value.
  void SetSurvivalThreshold(double value);
  TSpeciesFitnessMethod SpeciesFitnessMethod = sfmAverageFitness;
  bool GenotypeIterationEvent = false;
  double ConnectionSplitChance = 0.03;
  double ConnectionAddChance = 0.05;
  float WeightUnrelatednessFactor = 0.4f;
  float WeightPeturbationFactor = 2.5f;
  float InitialWeightMagnitude = 1.0f;
  std::int32_t MaxConnectionDelay = 0;
  float MaxLinkWeight = 3.0f;
  // The functions new and mutated nodes draw from.
  TTransferFunctionChoice TransferFunctionChoice = TTransferFunctionChoice::Classic();

  // Events.
  TOnCalculateFitness OnCalculateFitness;
  TOnShowBestIndividual OnShowBestIndividual;
  TNotifyEvent OnBeforeStartRun;
  TNotifyEvent OnAfterRunStopped;
  TOnPrepareInitialGenotype OnPrepareInitialGenotype;
  TOnGenotypeIteration OnGenotypeIteration;
  // When assigned, a child bred by crossover or mutation (not a parent kept
  // unchanged) that it refuses is bred again from newly chosen parents, up to
  // ChildRetryLimit times; the last child bred stays. The child it is shown
  // is prepared.
  std::function<bool(TGenotype& child)> OnAcceptChild;
  std::int32_t ChildRetryLimit = 0;

  // State read by hosts and the monitor.
  TConnectList InnovationList{false};
  bool Stopped = true;
  double PreviousBestFitness = 0;
  bool Running = false;
  // Owned through the component model.
  TfrmFitnessMonitorBase* FitnessMonitor = nullptr;
  std::int32_t LiveSpeciesCount = 0;
  double TotalFitness = 0;
  double TotalAdjustedFitness = 0;
  double TotalPunishedChampionFitness = 0;
  std::int32_t EvaluationCount = 0;
  std::int32_t NextInnovation = 0;
  std::int32_t NextNodeID = 0;
  std::int32_t Generation = 0;
  TGenotype* BestIndividual = nullptr;
  // Both generation lists own their genotypes.
  std::unique_ptr<TGenotypeList> Genotypes = std::make_unique<TGenotypeList>();
  std::unique_ptr<TGenotypeList> OldGenotypes = std::make_unique<TGenotypeList>();
  // Owns its species.
  TSpeciesList SpeciesList;
  std::int32_t CurrentGenotypeIndex = 0;
  std::vector<std::unique_ptr<TSplitInnovation>> SplitInnovationList;
  std::int32_t NextSpeciesID = 0;

  // Identifiers and innovation registries.
  std::int32_t GetConnectInnovation(TConnect* connect);
  std::int32_t GetNewNodeID() { return NextNodeID++; }
  TSplitInnovation& FindSplitInnovation(const TConnect& connect);
  void ClearInnovations() { InnovationList.Clear(); }
  void ClearSplitInnovations() { SplitInnovationList.clear(); }

  // Random draws.
  double GetRandomWeight() const;
  std::int32_t GetRandomDelay() const;
  // Over Classic, the functions a population draws from unless told otherwise.
  static TTransferFunction* GetRandomTransferFunction();
  // Over the choice of the genotype's population; Classic for a genotype
  // without one.
  static TTransferFunction* GetRandomTransferFunction(const TGenotype& genotype);

  // Generations and evaluation.
  virtual void EvaluateGeneration();
  void CreateInitialPopulation();
  void ClearGenotypes();
  void SwapGenotypeLists() { std::swap(Genotypes, OldGenotypes); }
  bool TargetFitnessReached() const;
  void ShowBestIndividual();
  double AverageFitness() const;
  double AverageSize() const;
  void CreateFitnessMonitor();

  // Speciation.
  void Speciate();
  TSpecies* FindSpecies(TGenotype& genotype);
  void ResetSpecies(bool freeAll);
  void AdjustMinSpeciesRelatedness();

  // Selection and reproduction.
  void BreedNextGeneration();
  void BreedBySpecies();
  TGenotype* SelectParent(int slot, TGenotype* exclude);
  TGenotype* FitnessProportionalSelect(const TGenotypeList& list, double total);
  TGenotype* TournamentSelect(const TGenotypeList& list, int size, TGenotype* exclude);
  TGenotype* LocalTournamentSelect(int slot, TGenotype* exclude);

  // Batch runs.
  void StartRun(int runCount, bool resetStatistics);
  void ExecuteRun();
  void StopRun();
  void Notification(TComponent* component, TOperation operation) override;

 private:
  // The phases of Speciate, in the order it runs them.
  void StartSpeciation();
  void AssignGenotypesToSpecies();
  TSpecies* FoundSpecies(const TGenotype& founder);
  // Returns the runner-up: the species with the fittest champion besides BestSpecies.
  const TSpecies* RecordChampionHistory(const TSpecies* bestSpecies);
  // True when the species of BestIndividual has not improved for too long;
  // its count of generations without improvement then starts again.
  bool EndPopulationStagnation(TSpecies& bestSpecies);
  void ShareFitness(bool stagnant, const TSpecies* runnerUp);
  void BuryEmptySpecies(TSpecies& species);
  void ShareFitnessAmongMembers(TSpecies& species);
  void CullLiveSpecies();

  double FSurvivalThreshold = 0.4;
  // A StartRun call is on the stack (Running alone is cleared by StopRun).
  bool FStartRunActive = false;
};

// The abstract fitness monitor window the population reports to. The
// concrete window derives from it and overrides the five operations.
class TfrmFitnessMonitorBase : public TComponent {
 public:
  using TComponent::TComponent;

  double MaxFitness = 0;
  TNEATPopulation* Population = nullptr;
  std::vector<std::int32_t> WinGenerationHistogram;
  std::int32_t RunsDone = 0;
  std::int32_t RunsWon = 0;
  std::int32_t WinGenerationSum = 0;

  virtual void SetTargetFitness(double /*value*/) {}
  virtual void SetRunning(bool /*value*/) {}
  virtual void ResetStatistics() {}
  virtual void GenerationEvaluated() {}
  virtual void ShowChampion(TGenotype* /*genotype*/) {}
};
