/*
 * Turns the user's clicks into fitness, breeds the population from them, and records each grid in
 * a tree the user can walk back and forth. A new generation captures the press, evaluates, breeds,
 * puts locked parents back and adds the result as a child of the shown node. A move through the
 * tree unpacks a recorded grid and then applies a press to it, which restores clicks, locks,
 * settings and engine counters. Clicks and locks are indexed by image, as the genotypes are, so
 * they must change size together. The grid being left has to be remembered before the population
 * is rebuilt, because rebuilding empties both generations.
 */
#include "uImageEvolutionModel.h"

#include <algorithm>

#include "uGenerationReplay.h"
#include "uImageEvolution.h"
#include "uImageProgram.h"
#include "uImageVariety.h"
#include "uNEATMisc.h"
#include "uNEATRandom.h"

namespace {
constexpr const char* ModelUnitName = "uImageEvolutionModel";
// Whole-number division: 210 / 5 gives 42 and 128 / 5 gives 25, so the test picture is 42 by 25
// pixels.
constexpr int PlainTestWidth = ImageViewWidth / 5;
constexpr int PlainTestHeight = ImageViewHeight / 5;
}  // namespace

TImageEvolutionModel::TImageEvolutionModel()
    : FNoise(ImageNoiseSeed), FPopulation(std::make_unique<TNEATPopulation>(nullptr)) {
  ApplyPopulationSettings();
}

TImageEvolutionModel::~TImageEvolutionModel() = default;

void TImageEvolutionModel::ApplyPopulationSettings() {
  TNEATPopulation& population = *FPopulation;
  // PopulationSize and InputNodeCount follow the grid and the options
  // (Rebuild); the rest is fixed for this program.
  population.PopulationSize = 9;
  population.SpeciesTargetCount = 0;
  population.ReproduceMutateRate = 0.25;
  population.MinSpeciesRelatedness = 3;
  population.SelectionType = stFitProp;
  population.InputNodeCount = 7;
  population.GenerationsToRun = 10000;
  population.TargetFitness = 10000;
  population.ConnectionWeightMutationChance = 0.5;
  population.ConnectionMutationBigChangeChance = 0.1;
  population.ActivationIterations = ImageActivationIterations;
  population.SetSurvivalThreshold(0.4);
  population.ConnectionSplitChance = 0.06;
  population.ConnectionAddChance = 0.06;
  population.WeightUnrelatednessFactor = 0.4f;
  population.WeightPeturbationFactor = 2.5f;
  population.InitialWeightMagnitude = 1;
  population.MaxLinkWeight = 3;
  // Taken once the mutation fields are set. SetMutationStrength scales from these values rather
  // than from the current ones, so going from Wild to Gentle does not multiply the two factors.
  FBaseSettings = TPopulationSettings::Of(population);
  // The callback holds this model's address, so the model must stay where it is for as long as its
  // population can evaluate.
  population.OnCalculateFitness = [this](TNEATPopulation& sender, TGenotype& genotype) {
    return CalculateFitness(sender, genotype);
  };
}

void TImageEvolutionModel::SetLanguage(const TImageLanguage& language) {
  RefuseWhileGenerationRuns();
  TNEATPopulation& population = *FPopulation;
  population.TransferFunctionChoice = language.Blocks;
  const bool feedForward = language.Evaluation == neFeedForward;
  // Ordering nodes by depth needs a network without cycles, so recurrent links are allowed just
  // when the order is by node ID. The two settings have to change together.
  population.ActivationOrder = feedForward ? aoDepth : aoNodeID;
  population.AllowRecurrentLinks = !feedForward;
  population.ChildRetryLimit = std::max(language.PlainImageRetries, 0);
  // Without retries no callback is set, which spares breeding a test render for every child.
  if (language.PlainImageRetries > 0)
    population.OnAcceptChild = [this](TGenotype& child) { return !DrawsPlainTestPicture(child); };
  else
    population.OnAcceptChild = nullptr;
  FLanguage = language;
  // The genotypes already in the grid were prepared under the previous language's settings.
  for (TGenotype* genotype : *population.Genotypes) genotype->PreparePhenotype();
}

bool TImageEvolutionModel::DrawsPlainTestPicture(TGenotype& genotype) const {
  // A fifth of a grid view each way: enough blocks to see a feature the
  // full view shows, few enough to cost well under a millisecond.
  TPixelBuffer picture(PlainTestWidth, PlainTestHeight);
  // Drawn with the render options in force, so which children a breeding accepts depends on
  // FRenderOptions as well as on the press.
  Render(genotype, picture, 1);
  return IsPlain(picture);
}

void TImageEvolutionModel::Rebuild(int imageCount) {
  TNEATPopulation& population = *FPopulation;
  // Clearing, swapping and clearing again empties the old generation as well as the current one,
  // so neither still holds nodes when a grid is put in.
  population.ClearGenotypes();
  population.SwapGenotypeLists();
  population.ClearGenotypes();
  // The input count comes from FRenderOptions, so a caller that changes the options must do so
  // before calling Rebuild.
  population.InputNodeCount = InputCountFor(FRenderOptions);
  population.PopulationSize = imageCount;
  FClicks.assign(static_cast<std::size_t>(std::max(imageCount, 0)), 0);
  FLocks.assign(FClicks.size(), false);
  // The press shown belonged to the grid just cleared; kept, it could set the engine back for a
  // breeding of another grid.
  FShownPress.reset();
}

void TImageEvolutionModel::Restart(int imageCount) {
  RememberCurrentGrid();
  // Read before Rebuild, which zeroes the clicks and drops the shown press that LeftOffPress
  // needs.
  const std::optional<TRestartOrigin> origin = RestartOrigin();
  Rebuild(imageCount);
  TNEATPopulation& population = *FPopulation;
  if (population.FitnessMonitor) {
    population.FitnessMonitor->ResetStatistics();
    // The monitor shows a run going on, so that its own start stays
    // disabled while this model drives the population.
    population.FitnessMonitor->SetRunning(true);
  }
  population.ClearInnovations();
  population.CreateInitialPopulation();
  const TRestartSeeding seeding = FLanguage.Evaluation == neFeedForward
                                      ? TRestartSeeding::FeedForward
                                      : TRestartSeeding::WithSelfLinks;
  for (TGenotype* genotype : *population.Genotypes) SeedRestartedGenotype(*genotype, seeding);
  // Captured after the seeding, so the record holds the genotypes as shown and the random seed as
  // the seeding left it.
  FCurrentNode = FHistory.AddRoot(CaptureGrid(1));
  if (origin) {
    // A root has no parent in the tree, so this entry is what lets BackNode leave it.
    FRestartOrigins[FCurrentNode] = *origin;
    FRestartsAsOneOrigin = origin;
  }
  GridRecorded(FCurrentNode);
  ShownGridChanged(TShownChange::scMoved);
  HistoryChanged();
}

// Gives an origin just inside a TRestartsAsOne scope; a restart outside one begins a root without
// a way back. If one scope restarts twice from node 5, making nodes 6 and 7, both get node 5 as
// their origin.
std::optional<TImageEvolutionModel::TRestartOrigin> TImageEvolutionModel::RestartOrigin() const {
  if (FRestartsAsOneDepth == 0) return std::nullopt;
  // The later restarts of one step (a favourite switching two boxes) made
  // grids nobody saw: Back goes past them.
  if (FRestartsAsOneOrigin) return FRestartsAsOneOrigin;
  if (FCurrentNode == TGenerationTree::NoNode) return std::nullopt;
  return TRestartOrigin{FCurrentNode, LeftOffPress()};
}

TImageEvolutionModel::TRestartsAsOne::TRestartsAsOne(TImageEvolutionModel& model) : FModel(model) {
  // Scopes may nest: the outermost one, which finds the depth at 0, starts without an origin, and
  // an inner one shares what the outer has found.
  if (FModel.FRestartsAsOneDepth++ == 0) FModel.FRestartsAsOneOrigin.reset();
}

TImageEvolutionModel::TRestartsAsOne::~TRestartsAsOne() {
  // An inner scope that ends takes the depth from 2 to 1 and leaves the origin for the restarts
  // still to come in the outer one.
  if (--FModel.FRestartsAsOneDepth == 0) FModel.FRestartsAsOneOrigin.reset();
}

TGenotype& TImageEvolutionModel::Genotype(int image) const {
  return *(*FPopulation->Genotypes)[image];
}

int TImageEvolutionModel::Clicks(int image) const {
  if (image < 0 || image >= ImageCount()) RaiseListIndexError(image);
  return FClicks[static_cast<std::size_t>(image)];
}

void TImageEvolutionModel::SetClicks(int image, int clicks) {
  // Clicks checks the index before the write below. An unchanged count returns here, so
  // ClearClicks reports just the images that had clicks.
  if (Clicks(image) == clicks) return;
  FClicks[static_cast<std::size_t>(image)] = clicks;
  // The evaluation takes the clicks one by one: the breeding that follows is
  // the change.
  if (!FGenerationRunning) ShownGridChanged(TShownChange::scWorkedOn);
  // Told during an evaluation too, unlike the change above, so a view can follow its count as it
  // goes back to 0.
  if (OnClicksChanged) OnClicksChanged(image);
}

void TImageEvolutionModel::AddClick(int image) {
  SetClicks(image, Clicks(image) + 1);
}

void TImageEvolutionModel::RemoveClick(int image) {
  SetClicks(image, std::max(Clicks(image) - 1, 0));
}

void TImageEvolutionModel::ClearClicks() {
  for (int image = 0; image < ImageCount(); ++image) SetClicks(image, 0);
}

void TImageEvolutionModel::NewGeneration() {
  RefuseWhileGenerationRuns();
  // A press that repeats one already bred moves to that child instead of adding a twin beside it.
  if (const int child = ChildBredBy(CapturePress()); child != TGenerationTree::NoNode) {
    GoTo(child);
    return;
  }
  TGenerationPress press = BreedUnrecorded();
  // GenerationNumber is 0 while there is no current node, so a first grid recorded here gets
  // number 1.
  auto bred = CaptureGrid(GenerationNumber() + 1);
  if (FCurrentNode == TGenerationTree::NoNode) {
    FCurrentNode = FHistory.AddRoot(std::move(bred));
  } else {
    // A grid pressed for the first time keeps the press as its own state.
    if (FHistory.Children(FCurrentNode).empty()) {
      // The population already holds the children by now, so the rated grid has to come from the
      // tree; just its state is replaced. The press is copied here because the bred grid takes it
      // over below.
      TRecordedGeneration rated = FHistory.Record(FCurrentNode);
      rated.State = press;
      FHistory.Replace(FCurrentNode, std::move(rated));
      // The parent is reported before its child is added, so a listener hears of the two in that
      // order.
      GridRecorded(FCurrentNode);
    }
    bred.BredBy = std::move(press);
    FCurrentNode = FHistory.AddChild(FCurrentNode, std::move(bred));
  }
  GridRecorded(FCurrentNode);
  ShownGridChanged(TShownChange::scWorkedOn);
  HistoryChanged();
}

// Finds the child of the current node that the same press bred, or NoNode. Breeding and BiasMarked
// are left out of the comparison: a press just captured has no breeding start yet, and a render
// may have set bias marks since the recorded one.
int TImageEvolutionModel::ChildBredBy(const TGenerationPress& press) const {
  if (FCurrentNode == TGenerationTree::NoNode) return TGenerationTree::NoNode;
  // The child Forward goes to first: a press repeated after Back goes back
  // where it came from, also when an edit of it has the same press.
  std::vector<int> children = FHistory.Children(FCurrentNode);
  const int forward = FHistory.ForwardChild(FCurrentNode);
  std::stable_partition(children.begin(), children.end(),
                        [&](int child) { return child == forward; });
  const TPressSummary summary = TPressSummary::Of(press.Clicks);
  for (const int child : children) {
    // The summary first: a child only on disk is read only when it may match.
    const std::optional<TPressSummary>& bredBySummary = FHistory.Summary(child).BredBy;
    // The summary rules children out but cannot confirm one: clicks 0, 2, 1 and clicks 0, 3, 0
    // both total 3 with image 1 the most clicked, so the full press is compared afterwards.
    if (!bredBySummary || *bredBySummary != summary || !FHistory.Kept(child)) continue;
    const std::optional<TGenerationPress> bredBy = FHistory.Record(child).BredBy;
    if (bredBy && bredBy->Clicks == press.Clicks && bredBy->Locks == press.Locks &&
        bredBy->MutationStrength == press.MutationStrength && bredBy->Settings == press.Settings &&
        bredBy->Engine == press.Engine)
      return child;
  }
  return TGenerationTree::NoNode;
}

TGenerationPress TImageEvolutionModel::BreedUnrecorded() {
  // Recorded before the evaluation, which hands each image's clicks to its
  // genotype and clears them.
  TGenerationPress press = CapturePress();
  // The evaluation sets each count to 0 as it reads it, so a failure needs this copy to give the
  // user's clicks back.
  const std::vector<int> clicks = FClicks;
  try {
    // While the flag is set, moves and edits are refused and SetClicks does not report a changed
    // grid. The scope ends before the handler below runs, so clicks put back there are reported as
    // usual.
    TFlagScope running(FGenerationRunning);
    FPopulation->EvaluateGeneration();
    // Must stand between the evaluation, whose events may draw random numbers, and the breeding.
    // The start is noted after it, so a repeated press records the same start as the first one.
    StartBreedingAsShown(press);
    press.Breeding = TBreedingStart{RandomGenerator.Seed(), SpareNodesBeforeBreeding(*FPopulation)};
    FPopulation->BreedNextGeneration();
  } catch (...) {
    // Clicks made while the failed generation ran events are kept as well.
    if (static_cast<int>(clicks.size()) == ImageCount())
      for (int image = 0; image < ImageCount(); ++image)
        SetClicks(image, std::max(Clicks(image), clicks[static_cast<std::size_t>(image)]));
    throw;
  }
  KeepLockedImages();
  // The population now holds another grid, so the press shown with the previous one no longer
  // applies.
  FShownPress.reset();
  return press;
}

// Sets marks and clears none: an image recorded as unmarked keeps the mark it has. A list of
// another length, such as the empty one of an early press, changes nothing.
void TImageEvolutionModel::MarkBias(const std::vector<bool>& marked) {
  if (static_cast<int>(marked.size()) != ImageCount()) return;
  for (int image = 0; image < ImageCount(); ++image) {
    TGenotype& genotype = Genotype(image);
    if (marked[static_cast<std::size_t>(image)] && !genotype.InputNodes.Empty())
      genotype.InputNodes[0]->IsBias = true;
  }
}

// Whether the user is pressing again just what the grid came back with. The engine state is left
// out on purpose, since drawing the grid may have moved it on; StartBreedingAsShown puts that
// right.
bool TImageEvolutionModel::RepeatsShownPress(const TGenerationPress& press) const {
  if (!FShownPress || !FShownPress->Breeding) return false;
  const TGenerationPress& shown = *FShownPress;
  return shown.Clicks == press.Clicks && shown.Locks == press.Locks &&
         shown.MutationStrength == press.MutationStrength && shown.Settings == press.Settings;
}

void TImageEvolutionModel::StartBreedingAsShown(const TGenerationPress& press) const {
  // A press that differs, if by a single click, breeds on from wherever the engine stands.
  if (!RepeatsShownPress(press)) return;
  RandomGenerator.SetSeed(FShownPress->Breeding->RandomSeed);
  SetSpareNodesBeforeBreeding(*FPopulation, FShownPress->Breeding->SpareNodes);
}

void TImageEvolutionModel::KeepLockedImages() {
  // The child bred for a locked place changes places with its parent there,
  // so nothing is copied and nothing drawn; it goes with the parents at the
  // next breeding.
  std::vector<TGenotype*>& children = FPopulation->Genotypes->Items();
  std::vector<TGenotype*>& parents = FPopulation->OldGenotypes->Items();
  // Swapping keeps each genotype in exactly one of the two lists, where a plain assignment would
  // leave the parent in both and the child in neither.
  for (std::size_t image = 0; image < FLocks.size(); ++image)
    if (FLocks[image] && image < children.size() && image < parents.size())
      std::swap(children[image], parents[image]);
}

bool TImageEvolutionModel::Locked(int image) const {
  if (image < 0 || image >= ImageCount()) RaiseListIndexError(image);
  return FLocks[static_cast<std::size_t>(image)];
}

void TImageEvolutionModel::SetLocked(int image, bool locked) {
  if (Locked(image) == locked) return;
  FLocks[static_cast<std::size_t>(image)] = locked;
  ShownGridChanged(TShownChange::scWorkedOn);
}

void TImageEvolutionModel::SetMutationStrength(TMutationStrength strength) {
  const TPopulationSettings before = TPopulationSettings::Of(*FPopulation);
  // The current settings go in as well as the base ones, so the population size and node counts
  // stay as they are while the mutation fields are scaled.
  WithMutationStrength(before, FBaseSettings, strength).ApplyTo(*FPopulation);
  // The settings are compared too: a recorded press may have brought back other values under the
  // same strength, and choosing that strength again then changes them.
  const bool changed =
      strength != FMutationStrength || TPopulationSettings::Of(*FPopulation) != before;
  FMutationStrength = strength;
  if (changed) ShownGridChanged(TShownChange::scWorkedOn);
}

// Takes a snapshot and draws nothing. Breeding stays empty, since its start is known only after
// the evaluation, and BredBy is for the caller of CaptureGrid to fill in.
TGenerationPress TImageEvolutionModel::CapturePress() const {
  const TNEATPopulation& population = *FPopulation;
  TGenerationPress press;
  press.Clicks = FClicks;
  press.Locks = FLocks;
  press.MutationStrength = FMutationStrength;
  press.Settings = TPopulationSettings::Of(population);
  press.Engine.RandomSeed = RandomGenerator.Seed();
  press.Engine.NextNodeID = population.NextNodeID;
  press.Engine.NextInnovation = population.NextInnovation;
  press.Engine.NextSpeciesID = population.NextSpeciesID;
  press.Engine.Generation = population.Generation;
  press.Engine.EvaluationCount = population.EvaluationCount;
  press.Engine.SpareNodes = SpareNodesBeforeBreeding(population);
  for (const TGenotype* genotype : *population.Genotypes)
    press.BiasMarked.push_back(!genotype->InputNodes.Empty() && genotype->InputNodes[0]->IsBias);
  return press;
}

TRecordedGeneration TImageEvolutionModel::CaptureGrid(int generationNumber) const {
  TRecordedGeneration grid;
  const std::vector<TGenotype*>& genotypes = FPopulation->Genotypes->Items();
  grid.Genotypes = TPackedGenotypes::Pack({genotypes.begin(), genotypes.end()});
  grid.RenderOptions = FRenderOptions;
  grid.GenerationNumber = generationNumber;
  grid.State = CapturePress();
  return grid;
}

int TImageEvolutionModel::GenerationNumber() const {
  return FCurrentNode == TGenerationTree::NoNode ? 0
                                                 : FHistory.Summary(FCurrentNode).GenerationNumber;
}

int TImageEvolutionModel::BackNode() const {
  if (FCurrentNode == TGenerationTree::NoNode) return TGenerationTree::NoNode;
  const int parent = FHistory.Parent(FCurrentNode);
  // A parent comes before a restart's origin, so the origin matters just for roots.
  if (parent != TGenerationTree::NoNode) return parent;
  const auto origin = FRestartOrigins.find(FCurrentNode);
  return origin == FRestartOrigins.end() ? TGenerationTree::NoNode : origin->second.Node;
}

int TImageEvolutionModel::ForwardNode() const {
  if (FCurrentNode == TGenerationTree::NoNode) return TGenerationTree::NoNode;
  const int child = FHistory.ForwardChild(FCurrentNode);
  // A bred child comes before an undone restart: once a node has a child to go forward to, Forward
  // no longer leads to the restart.
  if (child != TGenerationTree::NoNode) return child;
  const auto undone = FRestartsUndone.find(FCurrentNode);
  return undone == FRestartsUndone.end() ? TGenerationTree::NoNode : undone->second;
}

bool TImageEvolutionModel::CanGoBack() const {
  const int back = BackNode();
  return back != TGenerationTree::NoNode && FHistory.Kept(back);
}

bool TImageEvolutionModel::CanGoForward() const {
  const int forward = ForwardNode();
  return forward != TGenerationTree::NoNode && FHistory.Kept(forward);
}

void TImageEvolutionModel::GoBack() {
  RefuseWhileGenerationRuns();
  if (!CanGoBack()) throw EUserSlip("There is no earlier generation.", ModelUnitName);
  const int child = FCurrentNode;
  const int parent = FHistory.Parent(child);
  RememberCurrentGrid();
  if (parent != TGenerationTree::NoNode) {
    FHistory.SetForwardChild(parent, child);
    // The parent comes back with the clicks and engine state that bred this child, so pressing at
    // once finds the child again through ChildBredBy.
    Show(parent, *FHistory.Record(child).BredBy);
    return;
  }
  const TRestartOrigin origin = FRestartOrigins.at(child);
  // Lets ForwardNode return to the restart. A later restart undone from the same node takes over
  // the entry.
  FRestartsUndone[origin.Node] = child;
  Show(origin.Node, origin.Press);
}

void TImageEvolutionModel::GoForward() {
  if (!CanGoForward()) throw EUserSlip("There is no later generation.", ModelUnitName);
  GoTo(ForwardNode());
}

void TImageEvolutionModel::GoTo(int node) {
  // Called for its exception alone: a bad index or a grid that cannot be read stops the move
  // before anything has changed.
  FHistory.Record(node);
  RefuseWhileGenerationRuns();
  // Comes before PressToShow reads a state, so going to the childless grid already shown keeps its
  // present clicks.
  RememberCurrentGrid();
  const int forward = FHistory.ForwardChild(node);
  const int parent = FHistory.Parent(node);
  if (parent != TGenerationTree::NoNode) FHistory.SetForwardChild(parent, node);
  Show(node, PressToShow(node, forward));
}

TGenerationPress TImageEvolutionModel::LeftOffPress() const {
  TGenerationPress press = CapturePress();
  // CapturePress cannot know where the breeding began. While the press is still the one shown, its
  // known start goes along, so that coming back can repeat it.
  if (RepeatsShownPress(press)) press.Breeding = FShownPress->Breeding;
  return press;
}

void TImageEvolutionModel::GoToAsLeft(int node, const TGenerationPress& left) {
  // A press that does not fit this grid falls back to GoTo, which picks one from the tree.
  if (!PressFitsGrid(FHistory.Record(node), left)) {
    GoTo(node);
    return;
  }
  RefuseWhileGenerationRuns();
  RememberCurrentGrid();
  const int parent = FHistory.Parent(node);
  if (parent != TGenerationTree::NoNode) FHistory.SetForwardChild(parent, node);
  Show(node, left);
}

TGenerationPress TImageEvolutionModel::PressToShow(int node, int forward) const {
  // A child that does not read back (a damaged row) leaves the grid's own
  // first press, rather than no grid at all.
  if (forward != TGenerationTree::NoNode && FHistory.Kept(forward))
    if (auto bredBy = FHistory.Record(forward).BredBy) return *std::move(bredBy);
  return FHistory.Record(node).State;
}

void TImageEvolutionModel::RefuseWhileGenerationRuns() const {
  // The evaluation walks the genotypes a move through the tree would free.
  if (FGenerationRunning) throw EUserSlip("A generation is being bred.", ModelUnitName);
}

void TImageEvolutionModel::RememberCurrentGrid() {
  // A grid with children keeps the state it was first pressed with; later clicks on it are not
  // recorded here. A childless one takes on the clicks, locks and engine state of the moment.
  if (FCurrentNode == TGenerationTree::NoNode || !FHistory.Children(FCurrentNode).empty()) return;
  // A grid read back that no longer reads has nothing to remember it in; a
  // restart or a move must not fail for it.
  if (!FHistory.Kept(FCurrentNode)) return;
  TRecordedGeneration left = FHistory.Record(FCurrentNode);
  left.State = CapturePress();
  FHistory.Replace(FCurrentNode, std::move(left));
  GridRecorded(FCurrentNode);
}

void TImageEvolutionModel::Show(int node, const TGenerationPress& press) {
  const TRecordedGeneration grid = FHistory.Record(node);
  TNEATPopulation& population = *FPopulation;
  // Set first, because Rebuild derives the input count from it.
  FRenderOptions = grid.RenderOptions;
  // The grids left give their links to the cache, and the grid shown is
  // unpacked with links of its own: without this every move grows the cache.
  const std::int32_t spareLinks = CacheHandler.ConnectCache.Count();
  Rebuild(grid.ImageCount());
  // If the cache held 40 links and Rebuild freed 300 more, this brings it back to 40 before the
  // new grid is unpacked.
  TrimSpareLinks(spareLinks);
  for (auto& genotype : grid.Genotypes.Unpack(&population))
    population.Genotypes->Add(genotype.release());
  // The parents' parents are gone, so the cache alone holds the spare nodes.
  ApplyPress(press);
  // Set before the callbacks, so that a listener asking for the current node gets the new one.
  FCurrentNode = node;
  ShownGridChanged(TShownChange::scMoved);
  HistoryChanged();
}

void TImageEvolutionModel::ShowBred(const TRenderOptions& options, const TGenerationPress& press) {
  RefuseWhileGenerationRuns();
  // As Show would after Rebuild, but the bred genotypes stay where they are
  // and their parents stay the old generation, which the next breeding frees
  // first: the spare nodes are counted as it will find them.
  FRenderOptions = options;
  FPopulation->InputNodeCount = InputCountFor(FRenderOptions);
  // Zeroed because ApplyPress skips a list of another length; the previous grid's clicks and locks
  // would otherwise stay on the bred images.
  FClicks.assign(FClicks.size(), 0);
  FLocks.assign(FClicks.size(), false);
  ApplyPress(press);
}

void TImageEvolutionModel::ApplyPress(const TGenerationPress& press) {
  TNEATPopulation& population = *FPopulation;
  press.Settings.ApplyTo(population);
  FMutationStrength = press.MutationStrength;
  MarkBias(press.BiasMarked);
  population.NextNodeID = press.Engine.NextNodeID;
  population.NextInnovation = press.Engine.NextInnovation;
  population.NextSpeciesID = press.Engine.NextSpeciesID;
  population.Generation = press.Engine.Generation;
  population.EvaluationCount = press.Engine.EvaluationCount;
  SetSpareNodesBeforeBreeding(population, press.Engine.SpareNodes);
  // Set after the spare nodes, so that nothing done while restoring can move the generator off the
  // recorded seed.
  RandomGenerator.SetSeed(press.Engine.RandomSeed);
  // A list of another length is skipped, which leaves the zeros and open locks the caller has just
  // set.
  if (press.Clicks.size() == FClicks.size()) FClicks = press.Clicks;
  if (press.Locks.size() == FLocks.size()) FLocks = press.Locks;
  FShownPress = press;
}

// Records genotypes changed in place. The copy keeps the grid's number, options and BredBy; just
// the genes and the state are new.
void TImageEvolutionModel::GenotypesEdited() {
  RefuseWhileGenerationRuns();
  if (FCurrentNode == TGenerationTree::NoNode) return;
  TRecordedGeneration edited = FHistory.Record(FCurrentNode);
  edited.Genotypes = CaptureGrid(edited.GenerationNumber).Genotypes;
  edited.State = CapturePress();
  if (FHistory.Children(FCurrentNode).empty()) {
    FHistory.Replace(FCurrentNode, std::move(edited));
  } else {
    // The grid its children were bred from must stay as it was, so the edit goes beside it:
    // editing node 4, a child of node 2 with a child of its own, adds another child to node 2.
    const int parent = FHistory.Parent(FCurrentNode);
    FCurrentNode = parent == TGenerationTree::NoNode ? FHistory.AddRoot(std::move(edited))
                                                     : FHistory.AddChild(parent, std::move(edited));
  }
  GridRecorded(FCurrentNode);
  ShownGridChanged(TShownChange::scWorkedOn);
  HistoryChanged();
}

void TImageEvolutionModel::ContinueFrom(TRecordedGeneration grid) {
  RefuseWhileGenerationRuns();
  RememberCurrentGrid();
  // Copied before the grid is moved into the tree. The new root gets no origin, so Back stops at
  // it.
  const TGenerationPress state = grid.State;
  const int node = FHistory.AddRoot(std::move(grid));
  Show(node, state);
}

void TImageEvolutionModel::SetGridSource(TGenerationTree::TGridSource source) {
  FHistory.SetGridSource(std::move(source));
}

void TImageEvolutionModel::AddStoredGenerations(const std::vector<TStoredGeneration>& generations) {
  FHistory.AddStored(generations);
  // The shown grid stays as it is, so just the listeners to the tree are told.
  HistoryChanged();
}

void TImageEvolutionModel::SetStored(int node, std::int64_t stored) {
  FHistory.SetStored(node, stored);
}

void TImageEvolutionModel::SetHeading(int node, std::string heading) {
  FHistory.SetHeading(node, std::move(heading));
}

void TImageEvolutionModel::GridRecorded(int node) const {
  if (OnGridRecorded) OnGridRecorded(node);
}

void TImageEvolutionModel::ShownGridChanged(TShownChange change) const {
  if (OnShownGridChanged) OnShownGridChanged(change);
}

void TImageEvolutionModel::HistoryChanged() const {
  if (OnHistoryChanged) OnHistoryChanged();
}

double TImageEvolutionModel::CalculateFitness(TNEATPopulation& population, TGenotype& genotype) {
  const int image = population.CurrentGenotypeIndex;
  const double fitness = Clicks(image);
  genotype.Fitness = fitness;
  // Cleared once read, so the next grid starts without clicks: 3 clicks become a fitness of 3 and
  // a count of 0.
  SetClicks(image, 0);
  return fitness;
}

void TImageEvolutionModel::Render(TGenotype& genotype, TPixelBuffer& bitmap, int step) const {
  // The genotype is not const because a render marks its bias input, a mark that CapturePress
  // later records.
  RenderGenotype(genotype, bitmap, step, FNoise, FRenderOptions);
}
