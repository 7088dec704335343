// The interactive loop of image evolution without a window: the population,
// the click count of every image, the render options, restart and "New
// Generation". The main window shows this model and sends the user's actions
// to it; visaro-cli, the tests and the benchmarks drive it the same way.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "Noise.h"
#include "uGenerationHistory.h"
#include "uNeatClasses.h"
#include "uPatternRenderer.h"

enum TNetworkEvaluation {
  // The program's own: every network runs the population's passes in the
  // order of node IDs, and restarts give the output and the split node a
  // link to themselves.
  neRecurrentPasses,
  // Restarts add no self-links and mutations no recurrent links, and a
  // network without a cycle is computed in one pass in depth order (aoDepth);
  // a network with one, read from a file or bred before, keeps its passes.
  neFeedForward,
};

// How the grid's networks are built and computed beyond the program's fixed
// settings. The defaults breed and draw exactly as the program always has.
// Not part of the recorded presses yet: a grid bred with other choices is
// kept in the history by its genes, since breeding it again would not give them.
struct TImageLanguage {
  // The functions new and mutated nodes draw from.
  TTransferFunctionChoice Blocks = TTransferFunctionChoice::Classic();
  TNetworkEvaluation Evaluation = neRecurrentPasses;
  // How many times a child whose small test render is plain is bred again;
  // 0 never tests.
  int PlainImageRetries = 0;
  bool operator==(const TImageLanguage&) const = default;
};

// What changed about the grid shown: a move (a restart, a move through the
// tree) or the user's work on it (clicks, locks, the mutation strength, a
// breeding, an edit).
enum class TShownChange { scMoved, scWorkedOn };

class TImageEvolutionModel {
 public:
  // Builds the noise field (which reseeds the random generator with the
  // noise's fixed seed) and a population with the program's settings. The
  // population stays empty until the first Restart.
  TImageEvolutionModel();
  ~TImageEvolutionModel();
  TImageEvolutionModel(const TImageEvolutionModel&) = delete;
  TImageEvolutionModel& operator=(const TImageEvolutionModel&) = delete;

  TNEATPopulation& Population() { return *FPopulation; }
  const TNoise& Noise() const { return FNoise; }

  // The options every image of the grid is rendered with. Changing them does
  // not restart by itself: the caller restarts, as the inputs change.
  const TRenderOptions& RenderOptions() const { return FRenderOptions; }
  void SetRenderOptions(const TRenderOptions& options) { FRenderOptions = options; }

  // Empties both generations and sizes the population for ImageCount images
  // and the current options; every click count goes back to 0.
  void Rebuild(int imageCount);
  // Rebuild, then a fresh random population: the monitor's statistics reset,
  // the innovations cleared, and every genotype seeded for varied first images.
  // The grid left is remembered as leaving it would. A restart made while a
  // TRestartsAsOne lives can be undone by Back.
  void Restart(int imageCount);

  // The restarts made while it lives are one step that Back undoes: Back
  // from the grid they leave goes to the grid shown when the first began,
  // as it was left. Scopes may nest; the outermost counts.
  class TRestartsAsOne {
   public:
    explicit TRestartsAsOne(TImageEvolutionModel& model);
    ~TRestartsAsOne();
    TRestartsAsOne(const TRestartsAsOne&) = delete;
    TRestartsAsOne& operator=(const TRestartsAsOne&) = delete;

   private:
    TImageEvolutionModel& FModel;
  };

  int ImageCount() const { return static_cast<int>(FClicks.size()); }
  // Image i shows genotype i; checked.
  TGenotype& Genotype(int image) const;

  // The clicks of each image are its fitness at the next "New Generation".
  int Clicks(int image) const;
  void AddClick(int image);
  // Never below 0.
  void RemoveClick(int image);
  void ClearClicks();

  // Evaluates the clicks and breeds the next generation. Events may run in
  // between (after every evaluation); a failure leaves the population as it
  // was and gives every click back, so pressing again retries the same
  // generation. A press that repeats the one an existing child was bred by
  // (the same clicks, locks, strength and engine state) goes to that child
  // instead, as Forward would: it would breed the very same grid again.
  void NewGeneration();
  // Evaluates and breeds as NewGeneration does, but leaves the tree alone and
  // tells no one: for breeding a recorded grid again. The press it bred from.
  TGenerationPress BreedUnrecorded();
  // "New Generation" is evaluating or breeding: nothing may replace the
  // population meanwhile.
  bool GenerationRunning() const { return FGenerationRunning; }

  // Image i keeps its genotype, unchanged and in its place, in every
  // generation bred while it is locked. Checked.
  bool Locked(int image) const;
  void SetLocked(int image, bool locked);

  // Scales the weight and structure mutations of the next breedings; Normal
  // is the program's own settings.
  TMutationStrength MutationStrength() const { return FMutationStrength; }
  void SetMutationStrength(TMutationStrength strength);

  // Takes effect at once: the shown networks are prepared again for the new
  // order, and the next restart and breeding draw from the new blocks.
  const TImageLanguage& Language() const { return FLanguage; }
  void SetLanguage(const TImageLanguage& language);
  // Whether the genotype's picture in the test size "Replace plain images"
  // uses is plain. Renders it, as a grid render would.
  bool DrawsPlainTestPicture(TGenotype& genotype) const;

  // Every grid a restart or a "New Generation" made, as a tree; CurrentNode
  // is the one shown, NoNode before the first restart.
  const TGenerationTree& History() const { return FHistory; }
  int CurrentNode() const { return FCurrentNode; }
  int GenerationNumber() const;
  bool CanGoBack() const;
  bool CanGoForward() const;
  // Where Back goes: the grid this one was bred from, or for a grid an
  // undoable restart made, the grid shown before it. NoNode when there is none.
  int BackNode() const;
  // Where Forward goes: the child visited last, or, from a grid without one,
  // the grid a restart from it made, once Back undid that restart.
  int ForwardNode() const;
  // The grid this one was bred from, with the clicks, locks and engine state
  // of that press: pressing "New Generation" again breeds this grid once
  // more. From a grid an undoable restart made, the grid before the restart
  // as it was left. Fails when there is none.
  void GoBack();
  // The grid bred last from this one (or the restart Back undid), as it was
  // left. Fails when there is none.
  void GoForward();
  // Any grid of the tree; a grid with children shows the press of the child
  // that Forward would go to. Checked.
  void GoTo(int node);
  // What the grid shown would come back with: its clicks, locks, mutation
  // strength and engine state, and where its breeding begins when it
  // repeats the press a move showed.
  TGenerationPress LeftOffPress() const;
  // GoTo, but with the clicks, locks, strength and engine state LeftOffPress
  // gave when the user left the grid. A press that does not fit the grid
  // shows it as GoTo does.
  void GoToAsLeft(int node, const TGenerationPress& left);
  // Records the clicks and locks of the grid shown, when it was never
  // pressed, as leaving it would: for a session that ends here.
  void RememberShownGrid() { RememberCurrentGrid(); }
  // The shown genotypes were changed in place (God Mode): the shown grid is
  // recorded as it is now, so that going back to it shows the edit. A grid
  // that has bred already keeps its genes, which its children came from; the
  // edited one goes beside it, bred by the same press.
  void GenotypesEdited();
  // A grid recorded elsewhere (a saved session) becomes a new root of the
  // tree and the grid shown, with its clicks, locks and engine state.
  void ContinueFrom(TRecordedGeneration grid);
  // The grid bred last becomes the grid shown, as ContinueFrom would show it
  // once packed with these options and Press, but without packing and
  // unpacking it and without adding it to the tree: for breeding recorded
  // grids again one after another.
  void ShowBred(const TRenderOptions& options, const TGenerationPress& press);
  // For the history on disk: where the tree reads grids it no longer holds,
  // the earlier sessions' generations (which change neither the grid shown
  // nor any draw), the id a grid was stored under, a session's heading.
  void SetGridSource(TGenerationTree::TGridSource source);
  void AddStoredGenerations(const std::vector<TStoredGeneration>& generations);
  void SetStored(int node, std::int64_t stored);
  void SetHeading(int node, std::string heading);
  // Told of each grid added to the tree or replaced in it, after the change.
  std::function<void(int node)> OnGridRecorded;
  // Told after the shown grid or the tree changed (a restart, a generation,
  // a move through the tree), not of clicks.
  std::function<void()> OnHistoryChanged;
  // Told when what LeftOffPress gives or the grid shown changes: the user's
  // clicks, locks and strength (not the evaluation taking the clicks), a
  // breeding, an edit, a restart, a move. Before OnHistoryChanged.
  std::function<void(TShownChange)> OnShownGridChanged;

  // Renders a genotype with this model's noise and options.
  void Render(TGenotype& genotype, TPixelBuffer& bitmap, int step) const;

  // The population's fitness handler: hands the clicks of the image being
  // evaluated to its genotype and sets them back to 0.
  double CalculateFitness(TNEATPopulation& population, TGenotype& genotype);

  // Told of every change of an image's click count (a click, the evaluation
  // taking it, the clicks given back after a failure), not of a rebuild.
  std::function<void(int image)> OnClicksChanged;

 private:
  TNoise FNoise;
  std::unique_ptr<TNEATPopulation> FPopulation;
  TRenderOptions FRenderOptions;
  std::vector<int> FClicks;
  std::vector<bool> FLocks;
  bool FGenerationRunning = false;
  TMutationStrength FMutationStrength = TMutationStrength::Normal;
  TImageLanguage FLanguage;
  // The program's settings, which the mutation strength scales.
  TPopulationSettings FBaseSettings;
  // After FPopulation: the recorded genotypes point to it.
  TGenerationTree FHistory;
  int FCurrentNode = TGenerationTree::NoNode;
  // The press a move through the tree showed with the grid: pressed again
  // with the same choices, it breeds from where that press's breeding began.
  std::optional<TGenerationPress> FShownPress;
  // Undoable restarts: the grid each one left, with the press it was left with.
  struct TRestartOrigin {
    int Node = TGenerationTree::NoNode;
    TGenerationPress Press;
  };
  std::unordered_map<int, TRestartOrigin> FRestartOrigins;
  // The restart Back undid last from a grid: where Forward goes back to.
  std::unordered_map<int, int> FRestartsUndone;
  int FRestartsAsOneDepth = 0;
  std::optional<TRestartOrigin> FRestartsAsOneOrigin;

  void ApplyPopulationSettings();
  void SetClicks(int image, int clicks);
  TGenerationPress CapturePress() const;
  TRecordedGeneration CaptureGrid(int generationNumber) const;
  // The shown grid as it is left, when it was never pressed.
  void RememberCurrentGrid();
  void RefuseWhileGenerationRuns() const;
  void Show(int node, const TGenerationPress& press);
  // The settings, engine state, clicks and locks of Press, onto the
  // genotypes in place.
  void ApplyPress(const TGenerationPress& press);
  // Marks the bias of the images the press says a render had marked.
  void MarkBias(const std::vector<bool>& marked);
  // After the evaluation: when the press repeats the shown one, the
  // generator and the spare nodes go to where its breeding began.
  void StartBreedingAsShown(const TGenerationPress& press) const;
  // The press repeats the choices of the press a move showed, which knows
  // where its breeding began.
  bool RepeatsShownPress(const TGenerationPress& press) const;
  // The child of the grid shown that Press bred already; NoNode when none did.
  int ChildBredBy(const TGenerationPress& press) const;
  // An undoable restart from the grid shown: what Back from it goes to.
  std::optional<TRestartOrigin> RestartOrigin() const;
  void ShownGridChanged(TShownChange change) const;
  // The press going to Node shows: that of the child Forward goes to.
  TGenerationPress PressToShow(int node, int forward) const;
  void KeepLockedImages();
  void HistoryChanged() const;
  void GridRecorded(int node) const;
};
