// The main window's construction: controls, layout, population settings and
// the start-up sequence.
#include "fVisaro.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>
#include <QWheelEvent>

#include "fExportImage.h"
#include "fZoomImage.h"
#include "uAnchors.h"
#include "uGuard.h"
#include "uNEATRandom.h"
#include "uSettings.h"

TfrmVisaro* frmVisaro = nullptr;

namespace {

// The controls are laid out for a client area of DesignClientSize, the
// inside of a window of OuterSize with a classic frame.
constexpr QSize OuterSize(779, 612);
constexpr QSize DesignClientSize(771, 581);
constexpr double CompactFontPointSize = 8;
// Room for one image in the grid and the whole column of buttons beside it.
constexpr QSize MinimumClientSize(337, 536);
constexpr TAnchors akTopRight = akTop | akRight;

QPushButton* NewButton(QWidget* parent, const char* name, const QString& caption,
                       const QRect& place) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  // A focused button answers Enter itself, as buttons do in dialogs.
  button->setAutoDefault(true);
  PlaceAnchored(button, place, akTopRight);
  return button;
}

QCheckBox* NewCheckBox(QWidget* parent, const char* name, const QString& caption,
                       const QString& hint, const QRect& place, TAnchors anchors) {
  auto* box = new QCheckBox(caption, parent);
  box->setObjectName(name);
  box->setToolTip(hint);
  PlaceAnchored(box, place, anchors);
  return box;
}

// The note beside the menu bar: where the window is too narrow for it, it
// ends in "…" and shows the whole of it as its hint.
class TNoteLabel : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  void paintEvent(QPaintEvent* /*event*/) override {
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), static_cast<int>(alignment()), palette(),
                          isEnabled(), ShownText(), foregroundRole());
  }
  bool event(QEvent* event) override {
    if (event->type() != QEvent::ToolTip) return QLabel::event(event);
    if (ShownText() != text())
      QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
    else
      QToolTip::hideText();
    return true;
  }

 private:
  QString ShownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
  }
};

QAction* NewMenuItem(QMenu* menu, const char* name, const QString& caption) {
  QAction* item = menu->addAction(caption);
  item->setObjectName(name);
  return item;
}

}  // namespace

// The model builds the noise field first, which reseeds the generator.
TfrmVisaro::TfrmVisaro() : FModel(std::make_unique<TImageEvolutionModel>()) {
  frmVisaro = this;
  InstallNEATPlatform(&FPlatform);
  try {
    StartUp();
  } catch (...) {
    // No destructor runs for a window that failed to build: what it
    // registered with the program must not outlive it.
    UnregisterFromProgram();
    throw;
  }
}

void TfrmVisaro::StartUp() {
  setObjectName("frmVisaro");
  setWindowTitle("NEAT Based Visaro");
  // The noise field has just reseeded the generator with its fixed seed;
  // evolution must not repeat from run to run.
  Randomize();
  RegisterAllTransferFunctions();
  FModel->OnClicksChanged = [this](int image) { ShowClicks(image); };
  FModel->OnHistoryChanged = [this] { ShowHistoryState(); };
  TfrmZoomImage::SetOwner(this);
  CreateControls();
  qApp->installEventFilter(this);
  SetOuterSize(*this, OuterSize, true);
  setMinimumSize(MinimumClientSize);
  // Where the user left it; the grid of the start-up fills it.
  KeepWindowPlace(*this);

  RebuildGrid();
  FPlatform.OnShowFitnessMonitor = [this](QWidget& monitor) { ShowMonitorBeside(monitor); };
  Population().CreateFitnessMonitor();
  show();
  // Above the monitor window, which was shown first.
  raise();
  activateWindow();
  Button_NewGeneration->setFocus();
  Restart(true);
}

TfrmVisaro::~TfrmVisaro() {
  qApp->removeEventFilter(this);
  // Zoom windows hold copies that belong to the population: they go first.
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (child->isWindow()) delete child;
  ImageViews.clear();
  FinishHistory();
  FModel.reset();
  UnregisterFromProgram();
}

void TfrmVisaro::UnregisterFromProgram() {
  qApp->removeEventFilter(this);
  if (&NEATPlatform() == &FPlatform) InstallNEATPlatform(nullptr);
  if (frmVisaro == this) frmVisaro = nullptr;
  TfrmZoomImage::SetOwner(nullptr);
}

void TfrmVisaro::CreateControls() {
  // Controls are placed at their design coordinates inside a window of the
  // design size, and follow its edges from there.
  resize(DesignClientSize);
  // The column of buttons beside the grid is only as wide as the design
  // leaves it; a compact font keeps the captions whole.
  QFont compact = font();
  compact.setPointSizeF(CompactFontPointSize);
  setFont(compact);

  Label_GenerationNumber = new QLabel(this);
  Label_GenerationNumber->setObjectName("Label_GenerationNumber");
  Label_GenerationNumber->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  PlaceAnchored(Label_GenerationNumber, {671, 4, 97, 17}, akTopRight);

  Button_NewGeneration =
      NewButton(this, "Button_NewGeneration", "&New Generation", {671, 24, 97, 25});
  Button_NewGeneration->setToolTip("Create a new generation of images");
  Button_NewGeneration->setDefault(true);
  Wire(Button_NewGeneration, &QPushButton::clicked, &TfrmVisaro::Button_NewGenerationClick);

  Button_Restart = NewButton(this, "Button_Restart", "&Restart", {671, 56, 97, 25});
  Button_Restart->setToolTip("Restart the run with a completely random set of images");
  Wire(Button_Restart, &QPushButton::clicked, &TfrmVisaro::Button_RestartClick);

  Panel_Images = new QFrame(this);
  Panel_Images->setObjectName("Panel_Images");
  PlaceAnchored(Panel_Images, {8, 24, 660, 549}, akAll);
  Shape1 = new QFrame(Panel_Images);
  Shape1->setObjectName("Shape1");
  Shape1->setStyleSheet("background-color: black");
  PlaceAnchored(Shape1, {0, 0, 660, 549}, akAll);
  for (QScrollBar** bar : {&ScrollBar_ImagesHorizontal, &ScrollBar_ImagesVertical}) {
    const bool horizontal = bar == &ScrollBar_ImagesHorizontal;
    *bar = new QScrollBar(horizontal ? Qt::Horizontal : Qt::Vertical, Panel_Images);
    (*bar)->setObjectName(horizontal ? "ScrollBar_ImagesHorizontal" : "ScrollBar_ImagesVertical");
    (*bar)->setSingleStep(ImageGridMargin * 4);
    (*bar)->hide();
    connect(*bar, &QScrollBar::valueChanged, this, [this] { Guarded([this] { PlaceViews(); }); });
  }

  CreateOptionBoxes();

  Button_Zoom = NewButton(this, "Button_Zoom", "&Zoom", {671, 216, 97, 25});
  Wire(Button_Zoom, &QPushButton::clicked, &TfrmVisaro::Button_ZoomClick);
  Button_GodMode = NewButton(this, "Button_GodMode", "&God Mode", {671, 248, 97, 25});
  Wire(Button_GodMode, &QPushButton::clicked, &TfrmVisaro::Button_GodModeClick);
  Button_Favorites = NewButton(this, "Button_Favorites", "&Favorites", {671, 288, 97, 25});
  Wire(Button_Favorites, &QPushButton::clicked, &TfrmVisaro::Button_FavoritesClick);
  Button_FitnessMonitor =
      NewButton(this, "Button_FitnessMonitor", "Fitness &Monitor", {671, 320, 97, 25});
  // Ctrl+M is the key of View › Fitness Monitor, which presses the button.
  Button_FitnessMonitor->setToolTip("Show the fitness monitor window again (Ctrl+M)");
  Wire(Button_FitnessMonitor, &QPushButton::clicked, &TfrmVisaro::Button_FitnessMonitorClick);

  CreateImageMenu();
  CreateHelpMenu();
  CreateHistoryControls();
  CreateMainMenu();
  setAcceptDrops(true);
  Label1 = new TNoteLabel(this);
  Label1->setObjectName("Label1");
  // Right of the menu bar, short of the generation number on its right,
  // however narrow the window.
  const int noteLeft = MainMenu->geometry().right() + 1 + 4;
  PlaceAnchored(Label1, {noteLeft, 4, 668 - noteLeft, 17}, akLeft | akTop | akRight);
  ShowPickState();
}

void TfrmVisaro::CreateOptionBoxes() {
  cbUseColor =
      NewCheckBox(this, "cbUseColor", "Use Color", QString(), {671, 92, 97, 17}, akTopRight);
  // toggled, not clicked: a box set from code (the favourites window does)
  // must restart the population as a click does.
  Wire(cbUseColor, &QCheckBox::toggled, &TfrmVisaro::cbUseColorClick);

  GroupBox1 = new QGroupBox("Inputs", this);
  GroupBox1->setObjectName("GroupBox1");
  PlaceAnchored(GroupBox1, {671, 116, 97, 90}, akTopRight);
  cbCoords = NewCheckBox(GroupBox1, "cbCoords", "Coords",
                         "Use coords (pixel x and y) as input to the neural network",
                         {4, 22, 90, 17}, akLeft | akTop);
  cbCoords->setChecked(true);
  Wire(cbCoords, &QCheckBox::toggled, &TfrmVisaro::cbCoordsClick);
  cbPerlinNoise =
      NewCheckBox(GroupBox1, "cbPerlinNoise", "Perlin Noise",
                  "Use Noise as input to the neural network", {4, 44, 90, 17}, akLeft | akTop);
  Wire(cbPerlinNoise, &QCheckBox::toggled, &TfrmVisaro::cbCoordsClick);
  cbModifyPerlin =
      NewCheckBox(GroupBox1, "cbModifyPerlin", "Modify P.",
                  "Modify perlin noise so that it's different from genotype to genotype",
                  {4, 66, 90, 17}, akLeft | akTop);
  cbModifyPerlin->hide();
}

void TfrmVisaro::CreateImageMenu() {
  PopupMenu_Image = new QMenu(this);
  PopupMenu_Image->setObjectName("PopupMenu_Image");
  RaiseFitness1 = NewMenuItem(PopupMenu_Image, "RaiseFitness1", "&Raise Fitness");
  Wire(RaiseFitness1, &QAction::triggered, &TfrmVisaro::RaiseFitness1Click);
  LowerFitness1 = NewMenuItem(PopupMenu_Image, "LowerFitness1", "&Lower Fitness");
  Wire(LowerFitness1, &QAction::triggered, &TfrmVisaro::LowerFitness1Click);
  PopupMenu_Image->addSeparator()->setObjectName("N1");
  SaveGenotype1 = NewMenuItem(PopupMenu_Image, "SaveGenotype1", "&Add To Favorites");
  Wire(SaveGenotype1, &QAction::triggered, &TfrmVisaro::SaveGenotype1Click);
  SaveImage1 = NewMenuItem(PopupMenu_Image, "SaveImage1", "&Save Image");
  Wire(SaveImage1, &QAction::triggered, &TfrmVisaro::SaveImage1Click);
  PopupMenu_Image->addSeparator()->setObjectName("N2");
  ZoomImage1 = NewMenuItem(PopupMenu_Image, "ZoomImage1", "&Zoom Image");
  Wire(ZoomImage1, &QAction::triggered, &TfrmVisaro::ZoomImage1Click);
  GodMode1 = NewMenuItem(PopupMenu_Image, "GodMode1", "Bix's &God Mode");
  Wire(GodMode1, &QAction::triggered, &TfrmVisaro::GodMode1Click);
  QAction* exportImage = NewMenuItem(PopupMenu_Image, "ExportImage1", "&Export Image…");
  connect(exportImage, &QAction::triggered, this, [this] {
    Guarded([this] {
      if (HoveredImage) ExportImageOf(*HoveredImage);
    });
  });
  ExportsWindow1 = NewMenuItem(PopupMenu_Image, "ExportsWindow1", "E&xports Window…");
  ExportsWindow1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
  // The shortcut works while the menu is closed too.
  addAction(ExportsWindow1);
  Wire(ExportsWindow1, &QAction::triggered, &TfrmVisaro::ExportsWindow1Click);
  Animate1 = NewMenuItem(PopupMenu_Image, "Animate1", "A&nimate…");
  Wire(Animate1, &QAction::triggered, &TfrmVisaro::Animate1Click);
  PopupMenu_Image->addSeparator()->setObjectName("N3");
  ClearClicks1 = NewMenuItem(PopupMenu_Image, "ClearClicks1", "&Clear Clicks");
  Wire(ClearClicks1, &QAction::triggered, &TfrmVisaro::ClearClicks1Click);
  LockImage1 = NewMenuItem(PopupMenu_Image, "LockImage1", "Loc&k Image");
  LockImage1->setCheckable(true);
  Wire(LockImage1, &QAction::triggered, &TfrmVisaro::LockImage1Click);
}

void TfrmVisaro::CreateHelpMenu() {
  // The menu of the menu bar's Help hangs from a button at the foot of the
  // column too; Alt+H is the menu bar's.
  Button_Help = NewButton(this, "Button_Help", "Help", {671, 360, 97, 25});
  PopupMenu_Help = new QMenu(Button_Help);
  PopupMenu_Help->setObjectName("PopupMenu_Help");
  About1 = NewMenuItem(PopupMenu_Help, "About1", "&About Visaro");
  Wire(About1, &QAction::triggered, &TfrmVisaro::About1Click);
  Button_Help->setMenu(PopupMenu_Help);
}

bool TfrmVisaro::eventFilter(QObject* watched, QEvent* event) {
  // The grid follows the panel, which follows the window.
  if (watched == Panel_Images && event->type() == QEvent::Resize) {
    Guarded([this] { PlaceViews(); });
    return false;
  }
  // A wheel over the grid (its views pass it on) scrolls it.
  if (watched == Panel_Images && event->type() == QEvent::Wheel) {
    bool scrolled = false;
    Guarded([&] { scrolled = ScrollImages(static_cast<QWheelEvent&>(*event)); });
    return scrolled;
  }
  if (event->type() == QEvent::FocusIn) {
    if (auto* view = qobject_cast<TImageView*>(watched);
        view && view->parentWidget() == Panel_Images)
      Guarded([&] { ScrollToView(*view); });
    // The focus frame may have come to an image or left it.
    if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget->window() == this)
      Guarded([this] { ShowChosenImage(); });
  }
  if (event->type() != QEvent::KeyPress) return false;
  // A key event is first sent to the focused control (or the window) and
  // then offered to its parents; it is looked at once, at the first.
  QWidget* firstReceiver = focusWidget() ? focusWidget() : this;
  if (watched != firstReceiver) return false;
  auto& keyEvent = static_cast<QKeyEvent&>(*event);
  bool consumed = false;
  Guarded([&] {
    if (!keyEvent.text().isEmpty()) FormKeyPress(keyEvent);
    if (auto* view = qobject_cast<TImageView*>(firstReceiver);
        view && ImageKeyPress(*view, keyEvent)) {
      consumed = true;
      return;
    }
    const bool enter = keyEvent.key() == Qt::Key_Return || keyEvent.key() == Qt::Key_Enter;
    // "New Generation" is the default button: Enter presses it unless a
    // focused button takes Enter itself.
    if (enter && !qobject_cast<QPushButton*>(firstReceiver)) {
      consumed = true;
      Button_NewGeneration->click();
    }
  });
  return consumed;
}

void TfrmVisaro::closeEvent(QCloseEvent* event) {
  // Every way of quitting ends here: the title bar, Alt+F4, the desktop.
  if (!FQuitAgreed && !AgreeToQuit()) {
    event->ignore();
    return;
  }
  // The windows still open come back where they are now.
  SavePlacesOfOpenWindows();
  // An evaluation that runs events in between sees this and unwinds.
  FPlatform.BeginTerminating();
  QWidget::closeEvent(event);
  emit closed();
}
