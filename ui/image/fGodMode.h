// The God Mode window: one slider per enabled link of a genotype sets that
// link's weight by hand, with the mouse or the keys, while a small preview of
// the image follows, coarsely at once and sharper once the user pauses. The
// network is shown beside the sliders as a drawing and as text. Every slider
// change can be undone and redone (Ctrl+Z, Ctrl+Shift+Z), and Reset puts
// back the weights the window opened with.
#pragma once

#include <QDialog>
#include <QPointer>
#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

#include "Noise.h"
#include "uNeatClasses.h"
#include "uPatternRenderer.h"
#include "uWeightSlider.h"

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QScrollBar;
class QTimer;
class QUndoStack;
class QWidget;
class TGenotypeDrawingView;
class TImageView;
class TfrmZoomImage;

// Readings of a millisecond clock that wraps around at 2^32.
using TMillisecondClock = std::function<std::uint32_t()>;
std::uint32_t SystemMilliseconds();

class TfrmGodMode : public QDialog {
  Q_OBJECT

 public:
  // The options are those of the opener when the window opens; the preview
  // and its zoom windows keep them.
  TfrmGodMode(QWidget* parent, const TNoise& noise, const TRenderOptions& renderOptions);
  ~TfrmGodMode() override;

  // Shows the window modally for Genotype, whose weights change in place,
  // and returns when the user closes it.
  void EditGenotype(TGenotype& genotype);

  // The clock the redraw pacing reads; the system's unless replaced.
  void SetClock(TMillisecondClock clock) { FClock = std::move(clock); }

  // Handlers.
  void ScrollBar_Change(QScrollBar* sender);
  void Timer_RedrawEventTimer();
  void Button_ZoomClick();
  void Button_AnimateClick();
  // Back to the weights of the opening, exactly as they were before the
  // sliders cut them to their steps; undone as one step.
  void Button_ResetClick();
  void Button_UndoClick();
  void Button_RedoClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct TLinkSlider {
    QScrollBar* Slider;
    QLabel* Caption;
    QLabel* WeightLabel;
    TConnect* Link;
    // The link's weight when the window opened.
    double OpeningWeight;
  };
  // A weight for the link of slider Slider (an index of FLinkSliders).
  struct TLinkWeight {
    std::size_t Slider;
    double Weight;
  };
  class TWeightsCommand;

  void CreateControls();
  void CreateUndoControls();
  // Sets the weights and their sliders, and redraws as a slider change does.
  void ApplyWeights(const std::vector<TLinkWeight>& weights);
  // Runs one of the undo stack's operations (push, undo, redo). A step's
  // weights are set even when its preview then fails to draw, so the stack
  // must still take the step (and own the command pushed): the step's
  // failure is kept until the stack has done its part, and thrown then.
  void OnUndoStack(const std::function<void()>& operation);
  // A step's weights as the stack sets them; a failure is kept for OnUndoStack.
  void ApplyStep(const std::vector<TLinkWeight>& weights) noexcept;
  void ShowResetState();
  void RefreshGenotypeViews();
  void BuildLinkSliders();
  QLabel* NewWeightLabel(const TConnect& link, QRect place);
  QScrollBar* NewLinkSlider(TConnect& link, QLabel& caption, QLabel& weightLabel, int top);
  void ShowWeight(const TLinkSlider& entry);
  static void MarkFocused(const TLinkSlider& entry, bool focused);
  void SetTabOrder();
  void RenderPreview(int step);
  const TLinkSlider* FindLinkSlider(const QObject* slider) const;
  const TLinkSlider& LinkSliderOf(const QScrollBar* slider) const;

  TGenotype* EditedGenotype = nullptr;
  std::uint32_t LastChangeTime = 0;
  bool CoarseDone = false;

  const TNoise& FNoise;
  const TRenderOptions FRenderOptions;
  TMillisecondClock FClock = SystemMilliseconds;
  std::vector<TLinkSlider> FLinkSliders;
  std::vector<QPointer<TfrmZoomImage>> FZoomWindows;

  QFrame* Shape1 = nullptr;
  TImageView* Image = nullptr;
  QPushButton* Button_Zoom = nullptr;
  // Sweeps the link of the slider that had the focus last.
  QPushButton* Button_Animate = nullptr;
  int FAnimatedLink = -1;
  QPushButton* Button_Reset = nullptr;
  QPushButton* Button_Undo = nullptr;
  QPushButton* Button_Redo = nullptr;
  QUndoStack* FUndoStack = nullptr;
  // Slider changes become steps to undo once the window has opened.
  bool FRecordChanges = false;
  // Counts the drags: the changes of one drag are one step.
  int FDragCount = 0;
  std::exception_ptr FStepFailure;
  TGenotypeDrawingView* Image1 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QScrollArea* ScrollBox_LinkSliders = nullptr;
  QWidget* FLinkSliderPanel = nullptr;
  QPlainTextEdit* Memo_GenotypeCode = nullptr;
  QTimer* Timer_RedrawEvent = nullptr;
};
