// The God Mode window: one slider per enabled link of a genotype sets that
// link's weight by hand while a small preview of the image follows, coarsely
// at once and sharper once the user pauses. The network is shown beside the
// sliders as a drawing and as text.
#pragma once

#include <QDialog>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <vector>

#include "Noise.h"
#include "uNeatClasses.h"
#include "uPatternRenderer.h"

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

// Slider position p stands for the weight p / 100 (-3.00 .. 3.00 in steps of
// 0.01). A weight shows as its value cut toward zero to two decimals, limited
// to the slider's range.
inline constexpr int LinkSliderLimit = 300;
int LinkSliderPosition(double weight);
inline double LinkWeightOfPosition(int position) {
  return position / 100.0;
}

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

 private:
  struct TLinkSlider {
    QScrollBar* Slider;
    TConnect* Link;
  };

  void CreateControls();
  void RefreshGenotypeViews();
  void BuildLinkSliders();
  QScrollBar* NewLinkSlider(TConnect& link, int top);
  void RenderPreview(int step);
  TConnect& LinkOf(const QScrollBar* slider) const;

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
  TGenotypeDrawingView* Image1 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QScrollArea* ScrollBox_LinkSliders = nullptr;
  QWidget* FLinkSliderPanel = nullptr;
  QPlainTextEdit* Memo_GenotypeCode = nullptr;
  QTimer* Timer_RedrawEvent = nullptr;
};
