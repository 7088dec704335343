// The main window: a grid of images, one per genotype of the population.
// The user clicks the images they like, and "New Generation" breeds the next
// population from the click counts.
#pragma once

#include <QKeySequence>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Noise.h"
#include "fHistory.h"
#include "uFavoritesHost.h"
#include "uGuard.h"
#include "uHistoryDatabase.h"
#include "uImageEvolution.h"
#include "uImageEvolutionModel.h"
#include "uImageView.h"
#include "uNeatClasses.h"
#include "uPatternRenderer.h"
#include "uPictureGenes.h"
#include "uQtPlatform.h"
#include "uStatusLabel.h"

class QAction;
class QDragEnterEvent;
class QDropEvent;
class QMimeData;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QScrollBar;
class QWheelEvent;

class TfrmVisaro : public QWidget, public TFavoritesHost {
  Q_OBJECT

 public:
  // Runs the start-up: noise field, reseeded generator, the transfer functions, the
  // grid, the fitness monitor; then shows the window and restarts.
  TfrmVisaro();
  ~TfrmVisaro() override;

  QLabel* Label1;
  // "Generation N": the number of the grid shown, as the History window
  // numbers it.
  QLabel* Label_GenerationNumber;
  QPushButton* Button_NewGeneration;
  QPushButton* Button_Restart;
  // File, Edit, View and Help, in the row of the note above the grid.
  QMenuBar* MainMenu;
  QFrame* Panel_Images;
  QFrame* Shape1;
  // Along the panel's bottom and right edges while the grid is larger than
  // the panel: every image can be reached.
  QScrollBar* ScrollBar_ImagesHorizontal;
  QScrollBar* ScrollBar_ImagesVertical;
  QCheckBox* cbUseColor;
  QGroupBox* GroupBox1;
  QCheckBox* cbCoords;
  QCheckBox* cbPerlinNoise;
  QCheckBox* cbModifyPerlin;
  QPushButton* Button_Zoom;
  QPushButton* Button_GodMode;
  QPushButton* Button_Favorites;
  QMenu* PopupMenu_Image;
  QAction* RaiseFitness1;
  QAction* LowerFitness1;
  QAction* SaveGenotype1;
  QAction* SaveImage1;
  QAction* ZoomImage1;
  QAction* GodMode1;
  QAction* ClearClicks1;
  QPushButton* Button_FitnessMonitor;
  QPushButton* Button_Help;
  QMenu* PopupMenu_Help;
  QAction* About1;
  QAction* Animate1;
  // Shows the Exports window again (Ctrl+E): the running and waiting
  // exports and the last one written.
  QAction* ExportsWindow1;
  // The history of generations.
  QPushButton* Button_Back;
  QPushButton* Button_Forward;
  QAction* LockImage1;
  QComboBox* cbMutationStrength;
  // "Continue where you left off", shown while an earlier session can be resumed.
  QPushButton* Button_Continue;
  // The whole message is in its text; what does not fit opens from "Details…".
  TStatusLabel* Label_HistoryStatus;
  // The tree of generations: a button with its menu (the window, Back,
  // Forward) and the History window, made when first opened.
  QPushButton* Button_History;
  QMenu* PopupMenu_History;
  QAction* HistoryWindow1;
  QAction* Back1;
  QAction* Forward1;
  TfrmHistory* HistoryWindow() const { return FHistoryWindow; }
  void HistoryWindow1Click();
  // Makes a node of the tree the grid, as the History window asks. A grid of
  // another size than the panel holds is refused.
  void GoToGeneration(int node);

  // View i shows the model's genotype i; its Tag shows that image's clicks.
  std::vector<std::unique_ptr<TImageView>> ImageViews;
  // The view the pointer last moved over (none after the grid is rebuilt):
  // the pop-up menu's items and the armed picks act on it.
  TImageView* HoveredImage = nullptr;
  bool ZoomArmed = false;
  bool GodModeArmed = false;
  // True while the favourites window is shown: an input change then
  // rebuilds the population without drawing it.
  bool FavoritesOpen = false;

  // The population, the clicks and the render options the grid shows.
  TImageEvolutionModel& Model() { return *FModel; }
  // The favourites windows' host.
  QWidget& HostWindow() override { return *this; }
  TNEATPopulation& Population() override { return FModel->Population(); }
  const TNoise& Noise() const override { return FModel->Noise(); }
  // The options the grid is drawn with: the option boxes' states at the
  // last restart.
  const TRenderOptions& RenderOptions() const override { return FModel->RenderOptions(); }
  // Sets the option boxes, each of which restarts as a click does.
  void SwitchInputs(const TRenderOptions& options) override;

  // Starts over with a fresh random population for the current options.
  void Restart(bool redraw = true);
  // Every image coarsely first, then every image in full.
  void RedrawAllImages() override;
  void RebuildGrid();

  void RenderGenotype(TGenotype& genotype, TPixelBuffer& bitmap, int step);
  // Sizes the view's buffer to the view, clears it and draws; the caller repaints.
  void RenderGenotypeToView(TGenotype& genotype, TImageView& view, int step);
  // Asks for a file name and writes the buffer there, with the genes.
  void SaveImage(const TPixelBuffer& bitmap, const std::string& genes) override;
  TGenotype& GenotypeOfView(const TImageView& view) const;
  // Checked access to the grid.
  TImageView& ImageView(int index) const;
  // The image the menu bar's image commands act on: the one with the
  // keyboard's focus frame, else the one whose pop-up menu was opened last;
  // none before either, and none again once the grid is rebuilt.
  TImageView* ChosenImage() const;
  // "New Generation" is evaluating or breeding. Events run in between, and
  // nothing may replace the population under it meanwhile.
  bool GenerationRunning() const { return FModel->GenerationRunning(); }

  // Handlers.
  void Button_NewGenerationClick();
  void Button_RestartClick();
  void cbUseColorClick();
  void cbCoordsClick();
  void Button_ZoomClick();
  void Button_GodModeClick();
  void Button_FavoritesClick();
  void Image32_Click(TImageView& view);
  void Image32_MouseMove(TImageView& view);
  void FormKeyPress(QKeyEvent& event);
  void RaiseFitness1Click();
  void LowerFitness1Click();
  void SaveGenotype1Click();
  void SaveImage1Click();
  void ZoomImage1Click();
  void GodMode1Click();
  void Animate1Click();
  void ClearClicks1Click();
  void Button_FitnessMonitorClick();
  void ExportsWindow1Click();
  void About1Click();
  void Button_BackClick();
  void Button_ForwardClick();
  void LockImage1Click();
  void cbMutationStrengthChange();
  void Button_ContinueClick();
  // Records every generation in FileName from now on, takes every earlier
  // session there into the tree and offers to continue the last one. A file that cannot be opened
  // or was moved aside is said once in the status line.
  void StartHistory(const std::string& fileName);
  THistoryRecorder* HistoryRecorder() const { return FHistoryRecorder.get(); }
  // The keys of the focused image: arrows move the focus, Space adds a
  // click, Backspace takes one away, the menu key opens its pop-up menu.
  // Returns whether the key was one of these.
  bool ImageKeyPress(TImageView& view, const QKeyEvent& event);
  double NEATPopulationCalculateFitness(TNEATPopulation& population, TGenotype& genotype);

 signals:
  // The window has closed; the program ends with it, whatever else is open.
  void closed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // A Visaro picture or a network XML file dropped opens as File › Open does.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  TQtPlatform FPlatform;
  std::unique_ptr<TImageEvolutionModel> FModel;
  std::unique_ptr<THistoryRecorder> FHistoryRecorder;
  // The last grid of an earlier session, while it may be continued.
  std::optional<THistoryGeneration> FEarlierGeneration;
  bool FHandCursorSet = false;
  QPointer<TfrmHistory> FHistoryWindow;
  void CreateHistoryMenu();
  TImageGrid FGrid;

  // The start-up sequence of the constructor.
  void StartUp();
  void UnregisterFromProgram();
  // Beside this window where the screen has room, never over it; not at
  // all when the user closed it in the last session.
  void ShowMonitorBeside(QWidget& monitor);
  // Whether the window may close now: with exports running the user is
  // asked to wait for them (the window closes when they are done), to
  // cancel them, or not to quit.
  bool AgreeToQuit();
  bool FQuitAgreed = false;
  void CreateControls();
  void CreateImageMenu();
  void CreateHelpMenu();
  // The menu bar, over the commands of the buttons and the pop-up menus.
  void CreateMainMenu();
  QMenu* AddMainMenuItems(const char* name, const QString& title,
                          std::initializer_list<QAction*> items);
  QAction* NewMainMenuAction(const char* name, const QString& caption,
                             const QList<QKeySequence>& keys, void (TfrmVisaro::*handler)());
  // The image commands of the menu bar are offered while an image is chosen.
  void ShowChosenImage();
  QPointer<TImageView> FMenuImage;
  QList<QAction*> FChosenImageActions;
  QAction* FUndoAction = nullptr;
  QAction* FRedoAction = nullptr;
  QPointer<QWidget> FManualWindow;
  // The menu bar's commands.
  void Action_SaveImageExecute();
  void Action_ExportImageExecute();
  void Action_ExportGalleryExecute();
  void Action_QuitExecute();
  void Action_AnimateExecute();
  void Action_ManualExecute();
  // Open, Copy and Paste (fVisaroShare.cpp).
  void Action_OpenExecute();
  void Action_CopyExecute();
  void Action_PasteExecute();
  // Reads genes into a genotype of the population, as the readers of
  // uPictureGenes.h do.
  using TGenesReader = std::function<TGenesInfo(TGenotype&)>;
  // The network Read gives goes into the first image, after the question
  // when its inputs are not the window's; its lineage shows on the
  // generation label. Genes that cannot be read change nothing.
  void OpenGenes(const QString& sourceName, const TGenesReader& read);
  // A picture Visaro wrote or a network's XML file.
  void OpenFile(const QString& name);
  // A picture's bytes, a file, or network XML text.
  void OpenMimeData(const QMimeData& data, const QString& sourceName);
  // The node of the tree a network was opened into last; the generation
  // label says where it came from while that grid is shown.
  int FOpenedNode = TGenerationTree::NoNode;
  // Save Image of the view's picture, with its genes.
  void SaveImageOf(const TImageView& view);
  void ExportImageOf(const TImageView& view);
  void AnimateImage(const TImageView& view);
  void CreateHistoryControls();
  // The buttons, the locks and the strength follow the model's tree.
  void ShowHistoryState();
  void ShowHistoryProblem();
  void ShowOptionBoxes(const TRenderOptions& options);
  // The clicks of the grid left at the end go with it, for a continue.
  void FinishHistory() noexcept;
  int IndexOfView(const TImageView& view) const;
  void CreateOptionBoxes();
  // The grid of views that fits the panel; the population is not touched.
  void BuildViews();
  // The views centred in the panel as it is now, scrolled by the bars where
  // the grid is larger.
  void PlaceViews();
  // Scrolls the grid until the view is in sight (the keyboard moved to it).
  void ScrollToView(const TImageView& view);
  // Whether the grid had a bar to scroll.
  bool ScrollImages(const QWheelEvent& event);
  TGridScroll GridScroll() const;
  // The cursors and the note above the grid say whether a pick is armed.
  void ShowPickState();
  TRenderOptions OptionBoxes() const;
  // The view's badge follows the model's count.
  void ShowClicks(int image);
  void SetCursors(Qt::CursorShape cursor);
  void OpenZoom();
  void OpenGodMode();
  // A press that would replace the population while a generation is running
  // is dropped; an option box it toggled goes back to its previous state.
  bool RefuseWhileGenerationRuns(QCheckBox* toggledBox = nullptr);
  template <class Sender, class Signal>
  void Wire(Sender* sender, Signal signal, void (TfrmVisaro::*handler)());
};

// The handler runs behind the error boundary.
template <class Sender, class Signal>
void TfrmVisaro::Wire(Sender* sender, Signal signal, void (TfrmVisaro::*handler)()) {
  connect(sender, signal, this,
          [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
}

// The next File › Open chooses FileName without showing its dialog: for the tests.
void SetNextOpenFileName(const QString& fileName);

// The main window while it exists.
extern TfrmVisaro* frmVisaro;
