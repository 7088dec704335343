// The Animate window: a live preview of a weight sweep, a morph or a noise
// flow at the grid's image size, its settings (kind, duration, frame rate,
// ease, loop, size), and the export to an animated WebP or an MP4 video,
// which runs off the user-interface thread with a progress bar, the time
// left and Cancel.
#pragma once

#include <QDialog>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Noise.h"
#include "uAnimation.h"
#include "uAnimationExport.h"
#include "uNeatClasses.h"
#include "uPatternRenderer.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTimer;
class TImageView;

// What the window can animate: First always; a sweep of one of its enabled
// links (SweepLink, or its first enabled link when -1); a morph into Second
// when given; a flow when the options have Perlin noise.
struct TAnimationSubject {
  const TGenotype* First = nullptr;
  const TGenotype* Second = nullptr;
  int SweepLink = -1;
  TAnimationKind Kind = akSweep;
};

// The image a morph from Image goes to in the main window's grid: the one
// with the most clicks so far, the first of them after Image on a tie, the
// next image when nobody clicked; -1 when the grid has no other image.
int MorphPartner(const std::vector<int>& clicks, int image);

// Width x height ("1920x1080") from the grid's image size to 3840 x 2160.
// Throws EAnimationError otherwise.
QSize AnimationSizeOf(const QString& text);

// What is wrong with the size text for the format, in words for the user;
// empty when nothing is (an MP4 video needs an even width and height).
QString AnimationSizeProblem(const QString& text, TVideoFormat format);

class TUiInbox;

class TfrmAnimate : public QDialog {
  Q_OBJECT

 public:
  // Copies the genotypes; throws EAnimationError when there is nothing the
  // subject can animate.
  TfrmAnimate(QWidget* parent, const TNoise& noise, const TRenderOptions& options,
              const TAnimationSubject& subject);
  ~TfrmAnimate() override;

  // The timing the settings give.
  TAnimationTiming Timing() const;
  bool Exporting() const { return FExport.joinable(); }

  // Handlers.
  void Timer_PreviewTimer();
  void SettingsChange();
  void Button_ExportClick();
  void Button_CancelClick();

  // Closing while exporting asks first: wait for the export (the window
  // closes when it is done), cancel it and close, or stay.
  void reject() override;
  // The settings are remembered for the next window, however it closes.
  void done(int result) override;

 private:
  const TNoise& FNoise;
  TRenderOptions FOptions;
  std::unique_ptr<TGenotype> FFirst;
  std::unique_ptr<TGenotype> FSecond;
  std::unique_ptr<TFrameSource> FPreviewFrames;
  int FPreviewFrame = 0;
  std::thread FExport;
  std::atomic<bool> FCancel{false};
  std::atomic<bool> FExportDone{false};
  bool FCloseWhenDone = false;
  TUiInbox* FInbox;
  std::unique_ptr<TFrameSource> FExportFrames;

  TImageView* Image_Preview = nullptr;
  QComboBox* cbKind = nullptr;
  QComboBox* cbLink = nullptr;
  QDoubleSpinBox* seFrom = nullptr;
  QDoubleSpinBox* seTo = nullptr;
  QDoubleSpinBox* seDuration = nullptr;
  QSpinBox* seFps = nullptr;
  QComboBox* cbEase = nullptr;
  QCheckBox* cbLoop = nullptr;
  QComboBox* cbSize = nullptr;
  QComboBox* cbFormat = nullptr;
  // Unchecked, the clip is written without the network.
  QCheckBox* cbIncludeGenes = nullptr;
  QLabel* Label_SizeProblem = nullptr;
  QPushButton* Button_Export = nullptr;
  QPushButton* Button_Cancel = nullptr;
  QPushButton* Button_Close = nullptr;
  QProgressBar* ProgressBar_Export = nullptr;
  QLabel* Label_TimeLeft = nullptr;
  QLabel* Label_ExportStatus = nullptr;
  QTimer* Timer_Preview = nullptr;

  void CreateControls();
  void AddKinds(const TAnimationSubject& subject);
  TAnimationKind Kind() const;
  TVideoFormat Format() const;
  // Says at once what is wrong with the size for the format.
  void ShowSizeProblem();
  std::unique_ptr<TFrameSource> MakeFrames() const;
  void StartExport(const std::string& fileName);
  void ExportProgress(const TAnimationProgress& progress);
  void ExportFinished(bool completed, const QString& error, const QString& fileName);
  void StopExport();
  void ShowExporting(bool exporting);
};

// Opens the window modally over Parent for the subject; a failure shows its
// message instead.
void ShowAnimateWindow(QWidget* parent, const TNoise& noise, const TRenderOptions& options,
                       const TAnimationSubject& subject);
