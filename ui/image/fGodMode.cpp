#include "fGodMode.h"

#include <QEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QUndoCommand>
#include <QUndoStack>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <utility>

#include "fAnimate.h"
#include "fExportImage.h"
#include "fZoomImage.h"
#include "uAnchors.h"
#include "uGuard.h"
#include "uImageView.h"
#include "uNEATMisc.h"
#include "uNEATStrFunctions.h"
#include "uQtGenotypeCanvas.h"
#include "uSettings.h"

namespace {

constexpr QSize DesignSize(674, 578);
constexpr QRect PreviewRect(16, 16, 210, 128);
constexpr QRect ScrollBoxRect(8, 280, 281, 257);
constexpr int FirstLinkTop = 4;
constexpr int LabelToSlider = 16;
constexpr int SliderToNextLabel = 24;
constexpr int SliderHeight = 17;
constexpr int LinkSliderWidth = ScrollBoxRect.width() - 32;
// The weight stands on the link's label line, right-aligned over the end of
// its slider.
constexpr int WeightLabelWidth = 64;
constexpr int WeightLabelLeft = 8 + LinkSliderWidth - WeightLabelWidth;
constexpr int CoarseQuietMilliseconds = 50;
constexpr int FullQuietMilliseconds = 500;

QFont GenotypeCodeFont() {
  QFont font("Courier New", 8);
  font.setStyleHint(QFont::TypeWriter);
  if (QFontInfo(font).fixedPitch()) return font;
  QFont fallback = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  fallback.setPointSize(8);
  return fallback;
}

QLabel* NewLabel(QWidget* parent, const QString& name, const QString& caption, QPoint place) {
  auto* label = new QLabel(caption, parent);
  label->setObjectName(name);
  label->move(place);
  label->adjustSize();
  return label;
}

}  // namespace

// One step of the window's undo list: weights of some links before and
// after. The changes of one drag of a slider merge into one step.
class TfrmGodMode::TWeightsCommand : public QUndoCommand {
 public:
  TWeightsCommand(TfrmGodMode& window, const QString& text, std::vector<TLinkWeight> before,
                  std::vector<TLinkWeight> after, int drag)
      : QUndoCommand(text),
        FWindow(window),
        FBefore(std::move(before)),
        FAfter(std::move(after)),
        FDrag(drag) {}

  void undo() override { FWindow.ApplyStep(FBefore); }
  void redo() override { FWindow.ApplyStep(FAfter); }
  int id() const override { return FDrag > 0 ? 1 : -1; }
  bool mergeWith(const QUndoCommand* other) override {
    // Only commands of this class have an id.
    const auto& next = static_cast<const TWeightsCommand&>(*other);
    if (next.FDrag != FDrag || next.FAfter.size() != 1 || FAfter.size() != 1 ||
        next.FAfter.front().Slider != FAfter.front().Slider)
      return false;
    FAfter = next.FAfter;
    return true;
  }

 private:
  TfrmGodMode& FWindow;
  std::vector<TLinkWeight> FBefore;
  std::vector<TLinkWeight> FAfter;
  int FDrag;
};

std::uint32_t SystemMilliseconds() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

TfrmGodMode::TfrmGodMode(QWidget* parent, const TNoise& noise, const TRenderOptions& renderOptions)
    : QDialog(parent), FNoise(noise), FRenderOptions(renderOptions) {
  setObjectName("frmGodMode");
  setWindowTitle("Bix's God Mode");
  CreateControls();
  SetOuterSize(*this, DesignSize, true);
  KeepWindowPlace(*this);
}

TfrmGodMode::~TfrmGodMode() = default;

void TfrmGodMode::CreateControls() {
  // Created before the preview so that the preview lies on top of it.
  Shape1 = new QFrame(this);
  Shape1->setObjectName("Shape1");
  Shape1->setGeometry(8, 8, 225, 145);
  Shape1->setAutoFillBackground(true);
  QPalette black = Shape1->palette();
  black.setColor(QPalette::Window, Qt::black);
  Shape1->setPalette(black);

  Image = new TImageView(this);
  Image->setObjectName("Image");
  Image->setGeometry(PreviewRect);
  auto* previewMenu = new QMenu(this);
  previewMenu->setObjectName("PopupMenu_Preview");
  QAction* exportImage = previewMenu->addAction("&Export Image…");
  exportImage->setObjectName("ExportImage1");
  connect(exportImage, &QAction::triggered, this, [this] {
    Guarded([this] {
      if (EditedGenotype) ExecuteExportImageDialog(this, *EditedGenotype, FNoise, FRenderOptions);
    });
  });
  Image->SetPopupMenu(previewMenu);

  Button_Zoom = new QPushButton("&Zoom", this);
  Button_Zoom->setObjectName("Button_Zoom");
  Button_Zoom->setGeometry(88, 160, 75, 25);
  Button_Zoom->setAutoDefault(false);
  connect(Button_Zoom, &QPushButton::clicked, this,
          [this] { Guarded([this] { Button_ZoomClick(); }); });
  Button_Animate = new QPushButton("&Animate…", this);
  Button_Animate->setObjectName("Button_Animate");
  Button_Animate->setGeometry(8, 160, 75, 25);
  Button_Animate->setAutoDefault(false);
  // A click (or Alt+A) leaves the focus on the slider it acts on.
  Button_Animate->setFocusPolicy(Qt::NoFocus);
  connect(Button_Animate, &QPushButton::clicked, this,
          [this] { Guarded([this] { Button_AnimateClick(); }); });

  CreateUndoControls();

  Image1 = new TGenotypeDrawingView(this, QSize(417, 249));
  Image1->setObjectName("Image1");
  Image1->move(240, 8);

  Label1 = NewLabel(this, "Label1", "Link strength sliders", {8, 264});
  Label2 = NewLabel(this, "Label2", "Genotype code", {296, 264});

  ScrollBox_LinkSliders = new QScrollArea(this);
  ScrollBox_LinkSliders->setObjectName("ScrollBox_LinkSliders");
  ScrollBox_LinkSliders->setGeometry(ScrollBoxRect);
  ScrollBox_LinkSliders->setWidgetResizable(true);
  // The sliders inside take the focus; the box only scrolls to show them.
  ScrollBox_LinkSliders->setFocusPolicy(Qt::NoFocus);
  FLinkSliderPanel = new QWidget;
  FLinkSliderPanel->setObjectName("ScrollBox_LinkSlidersContents");
  ScrollBox_LinkSliders->setWidget(FLinkSliderPanel);

  Memo_GenotypeCode = new QPlainTextEdit(this);
  Memo_GenotypeCode->setObjectName("Memo_GenotypeCode");
  Memo_GenotypeCode->setGeometry(296, 280, 361, 257);
  Memo_GenotypeCode->setFont(GenotypeCodeFont());
  Memo_GenotypeCode->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo_GenotypeCode->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo_GenotypeCode->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The text shows the sliders' work; it can be read, selected and copied, and
  // Tab leaves it.
  Memo_GenotypeCode->setReadOnly(true);
  Memo_GenotypeCode->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                             Qt::TextSelectableByKeyboard);
  Memo_GenotypeCode->setTabChangesFocus(true);

  Timer_RedrawEvent = new QTimer(this);
  Timer_RedrawEvent->setObjectName("Timer_RedrawEvent");
  Timer_RedrawEvent->setInterval(100);
  connect(Timer_RedrawEvent, &QTimer::timeout, this,
          [this] { Guarded([this] { Timer_RedrawEventTimer(); }); });
}

void TfrmGodMode::CreateUndoControls() {
  FUndoStack = new QUndoStack(this);
  FUndoStack->setObjectName("UndoStack_Weights");
  const auto newButton = [this](const char* name, const QString& caption, QRect place) {
    auto* button = new QPushButton(caption, this);
    button->setObjectName(name);
    button->setGeometry(place);
    button->setAutoDefault(false);
    // A click leaves the focus on the slider the user works with.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
  };
  Button_Reset = newButton("Button_Reset", "&Reset", {168, 160, 65, 25});
  Button_Reset->setToolTip("Put back the weights the image had when God Mode opened");
  Button_Reset->setEnabled(false);
  Button_Undo = newButton("Button_Undo", "&Undo", {8, 192, 75, 25});
  Button_Undo->setToolTip("Undo the last slider change (Ctrl+Z)");
  Button_Undo->setEnabled(false);
  Button_Redo = newButton("Button_Redo", "Re&do", {88, 192, 75, 25});
  Button_Redo->setToolTip("Redo the slider change undone last (Ctrl+Shift+Z, Ctrl+Y)");
  Button_Redo->setEnabled(false);
  connect(Button_Reset, &QPushButton::clicked, this,
          [this] { Guarded([this] { Button_ResetClick(); }); });
  connect(Button_Undo, &QPushButton::clicked, this,
          [this] { Guarded([this] { Button_UndoClick(); }); });
  connect(Button_Redo, &QPushButton::clicked, this,
          [this] { Guarded([this] { Button_RedoClick(); }); });
  connect(FUndoStack, &QUndoStack::canUndoChanged, Button_Undo, &QPushButton::setEnabled);
  connect(FUndoStack, &QUndoStack::canRedoChanged, Button_Redo, &QPushButton::setEnabled);

  // The window's own keys: while it has the focus, the main window's Back
  // (Ctrl+Z there) stays where it is.
  const auto newShortcut = [this](const char* name, const QList<QKeySequence>& keys,
                                  void (TfrmGodMode::*step)()) {
    auto* action = new QAction(this);
    action->setObjectName(name);
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
    connect(action, &QAction::triggered, this,
            [this, step] { Guarded([this, step] { (this->*step)(); }); });
  };
  newShortcut("Action_Undo", {QKeySequence(Qt::CTRL | Qt::Key_Z)}, &TfrmGodMode::Button_UndoClick);
  newShortcut("Action_Redo",
              {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)},
              &TfrmGodMode::Button_RedoClick);
}

void TfrmGodMode::Button_UndoClick() {
  OnUndoStack([this] { FUndoStack->undo(); });
}

void TfrmGodMode::Button_RedoClick() {
  OnUndoStack([this] { FUndoStack->redo(); });
}

void TfrmGodMode::Button_ResetClick() {
  std::vector<TLinkWeight> before;
  std::vector<TLinkWeight> after;
  for (std::size_t i = 0; i < FLinkSliders.size(); ++i) {
    const TLinkSlider& entry = FLinkSliders[i];
    if (entry.Link->Weight == entry.OpeningWeight) continue;
    before.push_back({i, entry.Link->Weight});
    after.push_back({i, entry.OpeningWeight});
  }
  if (after.empty()) return;
  OnUndoStack([&] { FUndoStack->push(new TWeightsCommand(*this, "Reset", before, after, 0)); });
}

void TfrmGodMode::OnUndoStack(const std::function<void()>& operation) {
  operation();
  if (FStepFailure) std::rethrow_exception(std::exchange(FStepFailure, nullptr));
}

void TfrmGodMode::ApplyStep(const std::vector<TLinkWeight>& weights) noexcept {
  try {
    ApplyWeights(weights);
  } catch (...) {
    FStepFailure = std::current_exception();
  }
}

void TfrmGodMode::ApplyWeights(const std::vector<TLinkWeight>& weights) {
  LastChangeTime = FClock();
  for (const TLinkWeight& change : weights) {
    const TLinkSlider& entry = FLinkSliders.at(change.Slider);
    entry.Link->Weight = change.Weight;
    {
      const QSignalBlocker quiet(entry.Slider);
      entry.Slider->setValue(LinkSliderPosition(change.Weight));
    }
    ShowWeight(entry);
  }
  RenderPreview(8);
  CoarseDone = false;
  RefreshGenotypeViews();
  ShowResetState();
  if (!Timer_RedrawEvent->isActive()) Timer_RedrawEvent->start();
}

void TfrmGodMode::ShowResetState() {
  Button_Reset->setEnabled(std::any_of(
      FLinkSliders.begin(), FLinkSliders.end(),
      [](const TLinkSlider& entry) { return entry.Link->Weight != entry.OpeningWeight; }));
}

void TfrmGodMode::EditGenotype(TGenotype& genotype) {
  EditedGenotype = &genotype;
  RefreshGenotypeViews();
  BuildLinkSliders();
  ShowResetState();
  FRecordChanges = true;
  if (!FLinkSliders.empty()) FLinkSliders.front().Slider->setFocus();
  exec();
  // The zoom windows opened from here outlive this window; they go back to
  // being windows of their owner.
  for (const QPointer<TfrmZoomImage>& zoom : FZoomWindows)
    if (zoom && zoom->parentWidget() && zoom->windowHandle())
      zoom->windowHandle()->setTransientParent(zoom->parentWidget()->window()->windowHandle());
}

void TfrmGodMode::RefreshGenotypeViews() {
  // Link numbers match the slider labels; without jitter the drawing keeps
  // still while a slider moves.
  Image1->ShowGenotype(*EditedGenotype, false, true, false, false);
  // Every slider change rewrites the text; the reader keeps their place in it.
  QScrollBar* vertical = Memo_GenotypeCode->verticalScrollBar();
  QScrollBar* horizontal = Memo_GenotypeCode->horizontalScrollBar();
  const int top = vertical->value();
  const int left = horizontal->value();
  Memo_GenotypeCode->setPlainText(
      QString::fromStdString(ReplaceAll("\r\n", "\n", EditedGenotype->AsText())));
  vertical->setValue(top);
  horizontal->setValue(left);
}

void TfrmGodMode::BuildLinkSliders() {
  int top = FirstLinkTop;
  int contentBottom = 0;
  for (TConnect* link : EditedGenotype->ConnectList) {
    if (!link->Enabled) continue;
    QLabel* caption =
        NewLabel(FLinkSliderPanel, QString("Label_Link%1").arg(link->InnovationID),
                 QString::fromStdString(Format("Link %d", link->InnovationID)), {8, top});
    QLabel* weightLabel =
        NewWeightLabel(*link, {WeightLabelLeft, top, WeightLabelWidth, caption->height()});
    top += LabelToSlider;
    QScrollBar* slider = NewLinkSlider(*link, *caption, *weightLabel, top);
    // Setting the position is a change like any other: the weight is cut to
    // the slider's resolution and the preview drawn. A failure here ends the
    // opening with its message, before the window shows.
    const int position = LinkSliderPosition(link->Weight);
    {
      const QSignalBlocker quiet(slider);
      slider->setValue(position);
    }
    ShowWeight(FLinkSliders.back());
    if (position != 0) ScrollBar_Change(slider);
    contentBottom = top + SliderHeight + FirstLinkTop;
    top += SliderToNextLabel;
  }
  // The panel fills the box's width; the box scrolls when the sliders are
  // taller than it.
  FLinkSliderPanel->setMinimumSize(8 + LinkSliderWidth, contentBottom);
  SetTabOrder();
}

QLabel* TfrmGodMode::NewWeightLabel(const TConnect& link, QRect place) {
  auto* label = new QLabel(FLinkSliderPanel);
  label->setObjectName(QString("Label_LinkWeight%1").arg(link.InnovationID));
  label->setGeometry(place);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return label;
}

void TfrmGodMode::ShowWeight(const TLinkSlider& entry) {
  entry.WeightLabel->setText(QString::fromStdString(LinkWeightCaption(entry.Slider->value())));
}

void TfrmGodMode::SetTabOrder() {
  // From the first slider down, then the button, then the text.
  QWidget* previous = nullptr;
  for (const TLinkSlider& entry : FLinkSliders) {
    if (previous) setTabOrder(previous, entry.Slider);
    previous = entry.Slider;
  }
  if (previous) setTabOrder(previous, Button_Zoom);
  setTabOrder(Button_Zoom, Memo_GenotypeCode);
}

bool TfrmGodMode::eventFilter(QObject* watched, QEvent* event) {
  const bool focusIn = event->type() == QEvent::FocusIn;
  if (focusIn || event->type() == QEvent::FocusOut)
    if (const TLinkSlider* entry = FindLinkSlider(watched)) {
      MarkFocused(*entry, focusIn);
      if (focusIn) FAnimatedLink = entry->Link->InnovationID;
      // However the focus arrives (Tab, Shift+Tab from the text, a click),
      // the slider it lands on is scrolled into view with its label.
      if (focusIn)
        ScrollBox_LinkSliders->ensureWidgetVisible(entry->Slider, 0, FirstLinkTop + LabelToSlider);
    }
  return QDialog::eventFilter(watched, event);
}

void TfrmGodMode::MarkFocused(const TLinkSlider& entry, bool focused) {
  // The style draws no focus on a scroll bar; its captions show it instead.
  for (QLabel* label : {entry.Caption, entry.WeightLabel}) {
    QFont font = label->font();
    font.setBold(focused);
    label->setFont(font);
  }
  entry.Caption->adjustSize();
}

QScrollBar* TfrmGodMode::NewLinkSlider(TConnect& link, QLabel& caption, QLabel& weightLabel,
                                       int top) {
  auto* slider = new QScrollBar(Qt::Horizontal, FLinkSliderPanel);
  slider->setObjectName(QString("ScrollBar_Link%1").arg(link.InnovationID));
  slider->setGeometry(8, top, LinkSliderWidth, SliderHeight);
  slider->setRange(-LinkSliderLimit, LinkSliderLimit);
  slider->setSingleStep(LinkSliderSingleStep);
  slider->setPageStep(LinkSliderPageStep);
  slider->setFocusPolicy(Qt::StrongFocus);
  // A scroll bar's keys move content: Page Up and the up arrow would lower
  // the weight. These keys and the wheel raise it, as on any slider.
  slider->setInvertedControls(false);
  slider->installEventFilter(this);
  FLinkSliders.push_back({slider, &caption, &weightLabel, &link, link.Weight});
  connect(slider, &QScrollBar::valueChanged, this,
          [this, slider] { Guarded([this, slider] { ScrollBar_Change(slider); }); });
  connect(slider, &QScrollBar::sliderPressed, this, [this] { ++FDragCount; });
  return slider;
}

const TfrmGodMode::TLinkSlider* TfrmGodMode::FindLinkSlider(const QObject* slider) const {
  const auto found =
      std::find_if(FLinkSliders.begin(), FLinkSliders.end(),
                   [slider](const TLinkSlider& entry) { return entry.Slider == slider; });
  return found == FLinkSliders.end() ? nullptr : &*found;
}

const TfrmGodMode::TLinkSlider& TfrmGodMode::LinkSliderOf(const QScrollBar* slider) const {
  const TLinkSlider* entry = FindLinkSlider(slider);
  if (entry == nullptr) throw EListError("The slider belongs to no link");
  return *entry;
}

void TfrmGodMode::ScrollBar_Change(QScrollBar* sender) {
  const TLinkSlider& entry = LinkSliderOf(sender);
  const std::size_t index = static_cast<std::size_t>(&entry - FLinkSliders.data());
  const TLinkWeight change{index, LinkWeightOfPosition(sender->value())};
  // The opening's own changes (the weights cut to the sliders' steps) are
  // no step to undo.
  if (!FRecordChanges) return ApplyWeights({change});
  const TLinkWeight before{index, entry.Link->Weight};
  const int drag = sender->isSliderDown() ? FDragCount : 0;
  OnUndoStack([&] {
    FUndoStack->push(new TWeightsCommand(*this, entry.Caption->text(), {before}, {change}, drag));
  });
}

void TfrmGodMode::Timer_RedrawEventTimer() {
  // Unsigned arithmetic: the difference stays right across the clock's wrap.
  const std::uint32_t elapsed = FClock() - LastChangeTime;
  if (elapsed > FullQuietMilliseconds) {
    Timer_RedrawEvent->stop();
    RenderPreview(1);
  } else if (elapsed > CoarseQuietMilliseconds && !CoarseDone) {
    CoarseDone = true;
    RenderPreview(4);
  }
}

void TfrmGodMode::RenderPreview(int step) {
  const TBusyCursor busy;
  // What was drawn before a failure is shown too.
  struct TRepaintOnExit {
    QWidget& View;
    ~TRepaintOnExit() { View.update(); }
  } repaint{*Image};
  TPixelBuffer& preview = Image->Bitmap();
  preview.SetSize(Image->width(), Image->height());
  preview.Clear(0);
  RenderGenotype(*EditedGenotype, preview, step, FNoise, FRenderOptions);
}

void TfrmGodMode::Button_ZoomClick() {
  TfrmZoomImage* zoom = TfrmZoomImage::ShowZoom(*EditedGenotype, FNoise, FRenderOptions);
  // This modal window blocks every other window, the new zoom window too,
  // unless it belongs to this one while it is open.
  if (zoom->windowHandle()) zoom->windowHandle()->setTransientParent(windowHandle());
  FZoomWindows.emplace_back(zoom);
}

void TfrmGodMode::Button_AnimateClick() {
  TAnimationSubject subject;
  subject.First = EditedGenotype;
  subject.SweepLink = FAnimatedLink;
  subject.Kind = akSweep;
  ShowAnimateWindow(this, FNoise, FRenderOptions, subject);
}
