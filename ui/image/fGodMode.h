// The God Mode window: one slider per enabled link of a genotype sets that
// link's weight by hand, with the mouse or the keys, while a small preview of
// the image follows, coarsely at once and sharper once the user pauses. The
// network is shown beside the sliders as a drawing and as text.
#pragma once

#include <QDialog>
#include <QPointer>
#include <cstdint>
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

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct TLinkSlider {
    QScrollBar* Slider;
    QLabel* Caption;
    QLabel* WeightLabel;
    TConnect* Link;
  };

  void CreateControls();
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
  TGenotypeDrawingView* Image1 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QScrollArea* ScrollBox_LinkSliders = nullptr;
  QWidget* FLinkSliderPanel = nullptr;
  QPlainTextEdit* Memo_GenotypeCode = nullptr;
  QTimer* Timer_RedrawEvent = nullptr;
};
