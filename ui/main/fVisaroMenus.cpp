// The main window's menu bar: File, Edit, View and Help over the commands of
// the buttons and the pop-up menus, with the desktop's standard keys, and the
// image its image commands act on.
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include "fAnimate.h"
#include "fExportGallery.h"
#include "fExportImage.h"
#include "fManual.h"
#include "fVisaro.h"
#include "uAnchors.h"
#include "uGuard.h"
#include "uRaiseWindow.h"

namespace {
// The row above the grid, which the menu bar shares with the note.
constexpr int MenuRowHeight = 24;

// The platform's keys for the command, and those the window always had.
QList<QKeySequence> KeysOf(QKeySequence::StandardKey standard, const QList<QKeySequence>& kept) {
  QList<QKeySequence> keys = QKeySequence::keyBindings(standard);
  for (const QKeySequence& key : kept)
    if (!keys.contains(key)) keys.append(key);
  return keys;
}
}  // namespace

QAction* TfrmVisaro::NewMainMenuAction(const char* name, const QString& caption,
                                       const QList<QKeySequence>& keys,
                                       void (TfrmVisaro::*handler)()) {
  auto* action = new QAction(caption, this);
  action->setObjectName(name);
  action->setShortcuts(keys);
  Wire(action, &QAction::triggered, handler);
  return action;
}

QMenu* TfrmVisaro::AddMainMenuItems(const char* name, const QString& title,
                                    std::initializer_list<QAction*> items) {
  QMenu* menu = MainMenu->addMenu(title);
  menu->setObjectName(name);
  // A null item stands for a separator.
  for (QAction* item : items) {
    if (item)
      menu->addAction(item);
    else
      menu->addSeparator();
  }
  // The image commands show whether an image is chosen as the menu opens.
  connect(menu, &QMenu::aboutToShow, this, [this] { Guarded([this] { ShowChosenImage(); }); });
  return menu;
}

void TfrmVisaro::CreateMainMenu() {
  MainMenu = new QMenuBar(this);
  MainMenu->setObjectName("MainMenu");

  QAction* saveImage = NewMainMenuAction("Action_SaveImage", "&Save Image",
                                         QKeySequence::keyBindings(QKeySequence::Save),
                                         &TfrmVisaro::Action_SaveImageExecute);
  QAction* exportImage = NewMainMenuAction("Action_ExportImage", "&Export Image…",
                                           {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E)},
                                           &TfrmVisaro::Action_ExportImageExecute);
  QAction* exportGallery = NewMainMenuAction("Action_ExportGallery", "Export &Gallery…", {},
                                             &TfrmVisaro::Action_ExportGalleryExecute);
  QAction* open =
      NewMainMenuAction("Action_Open", "&Open…", QKeySequence::keyBindings(QKeySequence::Open),
                        &TfrmVisaro::Action_OpenExecute);
  QAction* copy =
      NewMainMenuAction("Action_Copy", "&Copy", QKeySequence::keyBindings(QKeySequence::Copy),
                        &TfrmVisaro::Action_CopyExecute);
  QAction* paste =
      NewMainMenuAction("Action_Paste", "&Paste", QKeySequence::keyBindings(QKeySequence::Paste),
                        &TfrmVisaro::Action_PasteExecute);
  QAction* quit = NewMainMenuAction(
      "Action_Quit", "&Quit", KeysOf(QKeySequence::Quit, {QKeySequence(Qt::CTRL | Qt::Key_Q)}),
      &TfrmVisaro::Action_QuitExecute);
  // The menu's keys are the buttons' keys: a button with a key of its own
  // beside the item would make the key ambiguous, and Qt would do neither.
  FUndoAction = NewMainMenuAction("Action_Undo", "&Undo (Back)",
                                  KeysOf(QKeySequence::Undo, {QKeySequence(Qt::CTRL | Qt::Key_Z)}),
                                  &TfrmVisaro::Button_BackClick);
  FRedoAction = NewMainMenuAction(
      "Action_Redo", "&Redo (Forward)",
      KeysOf(QKeySequence::Redo,
             {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)}),
      &TfrmVisaro::Button_ForwardClick);
  // The image menu's "&Clear Clicks" would share its letter with Copy.
  QAction* clearClicks =
      NewMainMenuAction("Action_ClearClicks", "C&lear Clicks", {}, &TfrmVisaro::ClearClicks1Click);
  QAction* fitnessMonitor = NewMainMenuAction("Action_FitnessMonitor", "Fitness &Monitor",
                                              {QKeySequence(Qt::CTRL | Qt::Key_M)},
                                              &TfrmVisaro::Button_FitnessMonitorClick);
  QAction* favorites =
      NewMainMenuAction("Action_Favorites", "&Favorites…", {}, &TfrmVisaro::Button_FavoritesClick);
  QAction* animate =
      NewMainMenuAction("Action_Animate", "A&nimate…", {}, &TfrmVisaro::Action_AnimateExecute);
  QAction* manual = NewMainMenuAction("Action_Manual", "Visaro &Manual",
                                      QKeySequence::keyBindings(QKeySequence::HelpContents),
                                      &TfrmVisaro::Action_ManualExecute);
  FChosenImageActions = {saveImage, exportImage, animate, copy};
  for (QAction* action : FChosenImageActions)
    action->setStatusTip("Acts on the image with the focus frame, or the one right-clicked last");

  // "&File" would take Alt+F from "&Favorites".
  AddMainMenuItems("Menu_File", "Fi&le",
                   {open, saveImage, exportImage, exportGallery, nullptr, quit});
  AddMainMenuItems("Menu_Edit", "&Edit",
                   {FUndoAction, FRedoAction, nullptr, copy, paste, nullptr, clearClicks});
  AddMainMenuItems("Menu_View", "&View",
                   {HistoryWindow1, fitnessMonitor, favorites, ExportsWindow1, nullptr, animate});
  AddMainMenuItems("Menu_Help", "&Help", {manual, About1});
  // The Help button's menu offers the manual too.
  PopupMenu_Help->insertAction(About1, manual);

  PlaceAnchored(MainMenu, {0, 0, MainMenu->sizeHint().width(), MenuRowHeight}, akLeft | akTop);
}

TImageView* TfrmVisaro::ChosenImage() const {
  if (auto* focused = qobject_cast<TImageView*>(focusWidget());
      focused && IndexOfView(*focused) >= 0)
    return focused;
  if (FMenuImage && IndexOfView(*FMenuImage) >= 0) return FMenuImage;
  return nullptr;
}

void TfrmVisaro::ShowChosenImage() {
  const bool chosen = ChosenImage() != nullptr;
  for (QAction* action : FChosenImageActions) action->setEnabled(chosen);
}

void TfrmVisaro::Action_SaveImageExecute() {
  if (TImageView* view = ChosenImage()) SaveImageOf(*view);
}

void TfrmVisaro::Action_ExportImageExecute() {
  if (TImageView* view = ChosenImage()) ExportImageOf(*view);
}

void TfrmVisaro::Action_ExportGalleryExecute() {
  TGalleryBranch branch;
  if (FHistoryRecorder && FModel->CurrentNode() != TGenerationTree::NoNode) {
    branch.Database = &FHistoryRecorder->Database();
    branch.Node = FModel->History().Stored(FModel->CurrentNode());
    branch.Caption = QString("generation %1").arg(FModel->GenerationNumber());
  }
  ExecuteExportGalleryDialog(this, branch);
}

void TfrmVisaro::Action_AnimateExecute() {
  if (TImageView* view = ChosenImage()) AnimateImage(*view);
}

void TfrmVisaro::Action_QuitExecute() {
  close();
}

void TfrmVisaro::Action_ManualExecute() {
  if (!FManualWindow) FManualWindow = new TfrmManual(this);
  RaiseWindow(*FManualWindow);
}

void TfrmVisaro::ExportImageOf(const TImageView& view) {
  ExecuteExportImageDialog(this, GenotypeOfView(view), Noise(), RenderOptions());
}
