// The main window's part of the history of generations: Back and Forward,
// locked images, the mutation strength, and the recording with its offer to
// continue an earlier session.
#include <QCheckBox>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <algorithm>
#include <utility>

#include "fHistory.h"
#include "fVisaro.h"
#include "uAnchors.h"
#include "uGuard.h"
#include "uHistoryDatabase.h"
#include "uRaiseWindow.h"

namespace {
// Every move through the history takes one path: refuse while a generation runs, make sure the
// target grid has as many images as there are views, let the model switch, copy its options into
// the boxes without a restart, and redraw. The model reports changes through OnHistoryChanged,
// which brings buttons, click counts and lock badges up to date. CreateHistoryControls has to run
// before StartHistory, which writes into the label and the Continue button made there.
// FinishHistory ends the recording after a last attempt to remember the shown grid.
constexpr TAnchors akTopRight = akTop | akRight;

QPushButton* NewHistoryButton(QWidget* parent, const char* name, const QString& caption,
                              const QRect& place) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  button->setAutoDefault(true);
  PlaceAnchored(button, place, akTopRight);
  return button;
}
}  // namespace

void TfrmVisaro::CreateHistoryControls() {
  // Their keys are those of Edit › Undo and Redo.
  Button_Back = NewHistoryButton(this, "Button_Back", "&Back", {671, 400, 47, 25});
  Button_Back->setToolTip("Show the generation before this one, as it was (Ctrl+Z)");
  connect(Button_Back, &QPushButton::clicked, this,
          [this] { Guarded([this] { Button_BackClick(); }); });
  Button_Forward = NewHistoryButton(this, "Button_Forward", "For&ward", {721, 400, 47, 25});
  Button_Forward->setToolTip("Show the generation bred from this one (Ctrl+Shift+Z, Ctrl+Y)");
  connect(Button_Forward, &QPushButton::clicked, this,
          [this] { Guarded([this] { Button_ForwardClick(); }); });

  auto* strengthLabel = new QLabel("Mutation:", this);
  strengthLabel->setObjectName("Label_MutationStrength");
  PlaceAnchored(strengthLabel, {671, 432, 97, 15}, akTopRight);
  cbMutationStrength = new QComboBox(this);
  cbMutationStrength->setObjectName("cbMutationStrength");
  cbMutationStrength->addItems({"gentle", "normal", "wild"});
  cbMutationStrength->setCurrentIndex(static_cast<int>(TMutationStrength::Normal));
  cbMutationStrength->setToolTip("How far the next generations may stray from their parents");
  strengthLabel->setBuddy(cbMutationStrength);
  PlaceAnchored(cbMutationStrength, {671, 448, 97, 22}, akTopRight);
  connect(cbMutationStrength, &QComboBox::currentIndexChanged, this,
          [this] { Guarded([this] { cbMutationStrengthChange(); }); });

  Button_Continue = NewHistoryButton(this, "Button_Continue", QString(), {671, 480, 97, 48});
  connect(Button_Continue, &QPushButton::clicked, this,
          [this] { Guarded([this] { Button_ContinueClick(); }); });
  Button_Continue->hide();

  Label_HistoryStatus = new TStatusLabel(this);
  Label_HistoryStatus->setObjectName("Label_HistoryStatus");
  // A taller window shows more of a long message.
  PlaceAnchored(Label_HistoryStatus, {671, 532, 97, 45}, akTopRight | akBottom);

  connect(PopupMenu_Image, &QMenu::aboutToShow, this, [this] {
    Guarded([this] {
      LockImage1->setChecked(HoveredImage && FModel->Locked(IndexOfView(*HoveredImage)));
    });
  });
  FModel->OnHistoryChanged = [this] { ShowHistoryState(); };
  CreateHistoryMenu();
  ShowHistoryState();
}

void TfrmVisaro::ShowHistoryState() {
  const TGenerationTree& tree = FModel->History();
  const int views = static_cast<int>(ImageViews.size());
  // A grid of another size than the panel holds now cannot be shown.
  auto fits = [&](int node) { return tree.Summary(node).ImageCount == views; };
  Button_Back->setEnabled(FModel->CanGoBack() && fits(FModel->BackNode()));
  Button_Forward->setEnabled(FModel->CanGoForward() && fits(FModel->ForwardNode()));
  Label_GenerationNumber->setText(QString("Generation %1").arg(FModel->GenerationNumber()));
  // Where an opened network came from holds for the grid it was opened into.
  if (FModel->CurrentNode() != FOpenedNode) Label_GenerationNumber->setToolTip({});
  Back1->setEnabled(Button_Back->isEnabled());
  Forward1->setEnabled(Button_Forward->isEnabled());
  // The menu bar comes after the history's controls.
  if (FUndoAction) FUndoAction->setEnabled(Button_Back->isEnabled());
  if (FRedoAction) FRedoAction->setEnabled(Button_Forward->isEnabled());
  const QSignalBlocker blocker(cbMutationStrength);
  cbMutationStrength->setCurrentIndex(static_cast<int>(FModel->MutationStrength()));
  for (int image = 0; image < std::min(views, FModel->ImageCount()); ++image) {
    TImageView& view = ImageView(image);
    view.Tag = FModel->Clicks(image);
    view.ShowsLock = FModel->Locked(image);
    view.update();
  }
  ShowHistoryProblem();
}

// Writes only when a recorder exists and has stopped recording; otherwise the label keeps its last
// message.
void TfrmVisaro::ShowHistoryProblem() {
  if (FHistoryRecorder && !FHistoryRecorder->Recording())
    Label_HistoryStatus->setText(QString::fromStdString(FHistoryRecorder->Problem()));
}

void TfrmVisaro::Button_BackClick() {
  // The enabled state carries ShowHistoryState's checks for a parent and for a grid of the right
  // size, so they are not repeated here.
  if (RefuseWhileGenerationRuns() || !Button_Back->isEnabled()) return;
  FModel->GoBack();
  // A later Restart takes its options from the boxes; left alone, they would still hold those of
  // the grid just left.
  ShowOptionBoxes(FModel->RenderOptions());
  RedrawAllImages();
}

void TfrmVisaro::Button_ForwardClick() {
  if (RefuseWhileGenerationRuns() || !Button_Forward->isEnabled()) return;
  FModel->GoForward();
  ShowOptionBoxes(FModel->RenderOptions());
  RedrawAllImages();
}

void TfrmVisaro::LockImage1Click() {
  if (!HoveredImage) return;
  const int image = IndexOfView(*HoveredImage);
  FModel->SetLocked(image, !FModel->Locked(image));
  // Read back from the model, so the badge shows the lock the model really holds.
  HoveredImage->ShowsLock = FModel->Locked(image);
  HoveredImage->update();
}

void TfrmVisaro::cbMutationStrengthChange() {
  FModel->SetMutationStrength(MutationStrengthFromIndex(cbMutationStrength->currentIndex()));
}

void TfrmVisaro::StartHistory(const std::string& fileName) {
  try {
    auto database = std::make_unique<THistoryDatabase>(fileName);
    Label_HistoryStatus->setText(QString::fromStdString(database->OpenMessage()));
    FHistoryRecorder = std::make_unique<THistoryRecorder>(*FModel, std::move(database));
    // Starting and quitting, or continuing at once, leaves no empty session.
    FHistoryRecorder->RecordRootsOnceWorkedOn();
  } catch (const EHistoryError& error) {
    Label_HistoryStatus->setText(QString("The history is not recorded: ") + error.what());
    return;
  }
  // The grid of the start-up was made before the recording began.
  if (FModel->CurrentNode() != TGenerationTree::NoNode)
    FHistoryRecorder->GridRecorded(FModel->CurrentNode());
  ShowHistoryProblem();
  const std::optional<THistoryGeneration>& earlier = FHistoryRecorder->LeftOff();
  if (!earlier) return;
  FEarlierGeneration = *earlier;
  Button_Continue->setText(
      QString("Continue where\nyou left off\n(generation %1)").arg(earlier->Number));
  Button_Continue->setToolTip("Bring back the last grid of the earlier session, as it was left");
  Button_Continue->show();
}

void TfrmVisaro::ShowOptionBoxes(const TRenderOptions& options) {
  // The options a grid was bred with, without the restart a box's click makes.
  const std::pair<QCheckBox*, bool> boxes[] = {{cbUseColor, options.UseColor},
                                               {cbCoords, options.Coords},
                                               {cbPerlinNoise, options.PerlinNoise}};
  for (const auto& [box, checked] : boxes) {
    const QSignalBlocker quiet(box);
    box->setChecked(checked);
  }
}

void TfrmVisaro::Button_ContinueClick() {
  if (RefuseWhileGenerationRuns() || !FHistoryRecorder || !FEarlierGeneration) return;
  const int node = FModel->History().NodeStoredAs(FEarlierGeneration->Id);
  if (node != TGenerationTree::NoNode &&
      FModel->History().Summary(node).ImageCount != static_cast<int>(ImageViews.size())) {
    Label_HistoryStatus->setText(
        QString("The earlier grid had %1 images; size the window for them to continue.")
            .arg(FModel->History().Summary(node).ImageCount));
    return;
  }
  FHistoryRecorder->Continue(*FEarlierGeneration);
  ShowOptionBoxes(FModel->RenderOptions());
  FEarlierGeneration.reset();
  // Before the button goes, or the focus would pass on to the History
  // button, and Enter would open its menu instead of breeding.
  Button_NewGeneration->setFocus();
  Button_Continue->hide();
  RedrawAllImages();
}

void TfrmVisaro::FinishHistory() noexcept {
  if (!FHistoryRecorder) return;
  try {
    // A grid is not remembered while a generation is still running.
    if (!GenerationRunning()) FModel->RememberShownGrid();
  } catch (...) {
    // The program is closing: a grid that cannot be recorded now is lost.
  }
  // Outside the try block, so the recorder is released even when remembering the grid failed.
  FHistoryRecorder.reset();
}

void TfrmVisaro::CreateHistoryMenu() {
  // Beside Help, which gives up half of its width, and like it a button
  // with a menu, as the window has no menu bar.
  PlaceAnchored(Button_Help, {671, 360, 42, 25}, akTopRight);
  // Help ends at 671 + 42 = 713; after a gap of 2 this button runs from 715 to 768, the right edge
  // of Forward (721 + 47) as well.
  Button_History = NewHistoryButton(this, "Button_History", "H&istory", {715, 360, 53, 25});
  Button_History->setToolTip("The tree of generations, Back and Forward");
  PopupMenu_History = new QMenu(Button_History);
  PopupMenu_History->setObjectName("PopupMenu_History");
  HistoryWindow1 = PopupMenu_History->addAction("History &Window…");
  HistoryWindow1->setObjectName("HistoryWindow1");
  HistoryWindow1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
  // The menu's shortcut works while the menu is closed too.
  addAction(HistoryWindow1);
  connect(HistoryWindow1, &QAction::triggered, this,
          [this] { Guarded([this] { HistoryWindow1Click(); }); });
  Back1 = PopupMenu_History->addAction("&Back");
  Back1->setObjectName("Back1");
  // Goes through the button, so the menu entry shares its handler and a disabled button ignores it
  // too.
  connect(Back1, &QAction::triggered, Button_Back, &QPushButton::click);
  Forward1 = PopupMenu_History->addAction("&Forward");
  Forward1->setObjectName("Forward1");
  connect(Forward1, &QAction::triggered, Button_Forward, &QPushButton::click);
  Button_History->setMenu(PopupMenu_History);
  // Chained: the buttons' own handler stays.
  FModel->OnHistoryChanged = [this, previous = FModel->OnHistoryChanged] {
    // ShowHistoryState, captured before the assignment replaced it. Calling an empty std::function
    // would throw, hence the test.
    if (previous) previous();
    if (FHistoryWindow) FHistoryWindow->Refresh();
  };
}

void TfrmVisaro::HistoryWindow1Click() {
  if (!FHistoryWindow)
    FHistoryWindow = new TfrmHistory(this, *FModel, [this](int node) { GoToGeneration(node); });
  else
    FHistoryWindow->Refresh();
  RaiseWindow(*FHistoryWindow);
}

void TfrmVisaro::GoToGeneration(int node) {
  if (RefuseWhileGenerationRuns()) return;
  // Only the newest grids are kept in memory; the others are read back from
  // the history on disk, unless it was not recorded or does not read.
  if (!FModel->History().Kept(node)) {
    // Kept has already failed; Stored only chooses the message. A nonzero value means the
    // generation was recorded but did not come back from disk.
    Label_HistoryStatus->setText(FModel->History().Stored(node) != 0
                                     ? "That generation could not be read from the history."
                                     : "That generation is no longer kept in memory.");
    return;
  }
  // RedrawAllImages takes one genotype per view by index: 24 views over a grid of 20 would read
  // past its end. No button state has checked this beforehand, as it has for Back and Forward.
  if (FModel->History().Summary(node).ImageCount != static_cast<int>(ImageViews.size())) {
    Label_HistoryStatus->setText("That generation had another number of images than the grid.");
    return;
  }
  FModel->GoTo(node);
  ShowOptionBoxes(FModel->RenderOptions());
  RedrawAllImages();
}
