/*
 * Lets the user animate a network image, previews the result and exports it as a WebP or MP4 file.
 * The controls are turned into a frame source and a timing, and the preview timer and the export
 * both draw from sources built by the same method. The export runs on its own thread, which
 * reports back through the inbox so that widgets are touched on the window's thread. The two sides
 * share the cancel flag, the done flag and the export's frame source, so that source may be freed
 * only after the thread has been joined. Closing the window passes through reject, which deals
 * with a running export first, and then done, which saves the settings.
 */
#include "fAnimate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "fExports.h"
#include "uAnchors.h"
#include "uGuard.h"
#include "uImageView.h"
#include "uPictureGenes.h"
#include "uSafeFile.h"
#include "uSaveFileDialog.h"
#include "uSettings.h"
#include "uUiInbox.h"
#include "uWeightSlider.h"

namespace {

constexpr QSize DesignSize(500, 406);
// The grid's image size: the preview's, and the smallest export.
constexpr QSize GridImageSize(210, 128);
// The error text in AnimationSizeOf spells out both size limits as literals, so it has to change
// together with these constants.
constexpr QSize LargestSize(3840, 2160);
// The control column ends at 356 + 128 = 484, which leaves a margin of 16 in the design width of
// 500.
constexpr int ControlLeft = 356;
constexpr int ControlWidth = 128;

// The window works on its own copies, so the caller's genotypes are neither changed nor needed
// after construction. The phenotype is prepared here once, before any frame source is made from
// the copy.
std::unique_ptr<TGenotype> PreparedClone(const TGenotype& genotype) {
  std::unique_ptr<TGenotype> copy = genotype.Clone();
  copy->PreparePhenotype();
  return copy;
}

// The label spans 240 to 352, four pixels short of the control column. The buddy receives the
// focus when the letter after the ampersand in the caption is pressed with Alt.
QLabel* NewLabel(QWidget* parent, const char* name, const QString& caption, QWidget* buddy,
                 int top) {
  auto* label = new QLabel(caption, parent);
  label->setObjectName(name);
  label->setGeometry(240, top, ControlLeft - 244, 22);
  label->setBuddy(buddy);
  return label;
}

template <class T>
T* Place(T* control, const char* name, int top) {
  control->setObjectName(name);
  control->setGeometry(ControlLeft, top, ControlWidth, 22);
  return control;
}

// These strings also serve as keys: the filter the dialog hands back is compared with Mp4Filter to
// choose an ending.
constexpr const char* WebPFilter = "Animated WebP (*.webp)";
constexpr const char* Mp4Filter = "MP4 video (*.mp4)";

QString TimeLeftText(double seconds) {
  const int whole = static_cast<int>(std::ceil(seconds));
  return QString("%1:%2 left").arg(whole / 60).arg(whole % 60, 2, 10, QChar('0'));
}

}  // namespace

// Picks the most clicked of the other images, or -1 when there is no other image or the index is
// out of range. The search starts just after the image and wraps round, and only a strictly higher
// count replaces the best, so a tie goes to the first one reached. With clicks {2, 5, 5, 1}, image
// 0 gets 1 and image 1 gets 2; with no clicks at all the next image wins.
int MorphPartner(const std::vector<int>& clicks, int image) {
  const int count = static_cast<int>(clicks.size());
  if (count < 2 || image < 0 || image >= count) return -1;
  int best = -1;
  for (int step = 1; step < count; ++step) {
    const int candidate = (image + step) % count;
    if (best < 0 ||
        clicks[static_cast<std::size_t>(candidate)] > clicks[static_cast<std::size_t>(best)])
      best = candidate;
  }
  return best;
}

QSize AnimationSizeOf(const QString& text) {
  // At most five digits a side keeps toInt from overflowing. Spaces and a capital X are accepted,
  // as in " 640 X 480 ".
  static const QRegularExpression pattern(R"(^\s*(\d{1,5})\s*[xX]\s*(\d{1,5})\s*$)");
  const QRegularExpressionMatch match = pattern.match(text);
  const QSize size =
      match.hasMatch() ? QSize(match.captured(1).toInt(), match.captured(2).toInt()) : QSize();
  // Both limits are inclusive.
  if (!match.hasMatch() || size.width() < GridImageSize.width() ||
      size.height() < GridImageSize.height() || size.width() > LargestSize.width() ||
      size.height() > LargestSize.height())
    throw EAnimationError("The size is WIDTHxHEIGHT from 210x128 to 3840x2160, not '" +
                          text.toStdString() + "'");
  return size;
}

// Returns the problem as text for the label instead of throwing; an empty string means the size
// can be used. For example, 211x128 is accepted for WebP but refused for MP4.
QString AnimationSizeProblem(const QString& text, TVideoFormat format) {
  QSize size;
  try {
    size = AnimationSizeOf(text);
  } catch (const EAnimationError& error) {
    return QString::fromStdString(error.what());
  }
  if (format == vfMp4 && (size.width() % 2 != 0 || size.height() % 2 != 0))
    return "An MP4 video needs an even width and height";
  return {};
}

TfrmAnimate::TfrmAnimate(QWidget* parent, const TNoise& noise, const TRenderOptions& options,
                         const TAnimationSubject& subject)
    : QDialog(parent), FNoise(noise), FOptions(options), FInbox(new TUiInbox(this)) {
  // Checked first because the clone below dereferences it.
  if (subject.First == nullptr) throw EAnimationError("There is no image to animate");
  setObjectName("frmAnimate");
  setWindowTitle("Animate");
  FFirst = PreparedClone(*subject.First);
  if (subject.Second != nullptr) FSecond = PreparedClone(*subject.Second);
  // The order matters: the link box is filled from FFirst, AddKinds looks at the link box and
  // FSecond, and restoring settings can fire SettingsChange, which needs a kind to be selected.
  CreateControls();
  AddKinds(subject);
  RestoreControls(*this, {seDuration, seFps, cbEase, cbLoop, cbSize, cbFormat, cbIncludeGenes});
  SetOuterSize(*this, DesignSize, true);
  KeepWindowPlace(*this);
  // A restored value equal to the default emits no change signal, so the size message and the
  // preview are brought up to date explicitly.
  ShowSizeProblem();
  SettingsChange();
}

TfrmAnimate::~TfrmAnimate() {
  // Destroying a std::thread that is still joinable ends the program, and the export thread uses
  // members of this window.
  StopExport();
}

void TfrmAnimate::CreateControls() {
  Image_Preview = new TImageView(this);
  Image_Preview->setObjectName("Image_Preview");
  Image_Preview->setGeometry(QRect(QPoint(16, 16), GridImageSize));

  cbKind = Place(new QComboBox(this), "cbKind", 12);
  NewLabel(this, "Label_Kind", "&Kind", cbKind, 12);
  cbLink = Place(new QComboBox(this), "cbLink", 40);
  NewLabel(this, "Label_Link", "&Link", cbLink, 40);
  // The innovation ID is stored as the item's data; AddKinds finds the requested link by it and
  // MakeFrames passes it on. Without an enabled link the box stays empty and no sweep is offered.
  for (const TConnect* link : FFirst->ConnectList)
    if (link->Enabled)
      cbLink->addItem(QString("Link %1").arg(link->InnovationID), link->InnovationID);
  // LinkSliderLimit counts hundredths, hence the division and the two decimals.
  auto weightBox = [this](const char* name, int left, double value) {
    auto* box = new QDoubleSpinBox(this);
    box->setRange(-LinkSliderLimit / 100.0, LinkSliderLimit / 100.0);
    box->setSingleStep(0.1);
    box->setDecimals(2);
    box->setValue(value);
    box->setObjectName(name);
    box->setGeometry(left, 68, 60, 22);
    return box;
  };
  // A sweep runs between the God Mode slider's limits unless narrowed here.
  seFrom = weightBox("seFrom", ControlLeft, -LinkSliderLimit / 100.0);
  seTo = weightBox("seTo", ControlLeft + 68, LinkSliderLimit / 100.0);
  NewLabel(this, "Label_FromTo", "&From, to", seFrom, 68);

  seDuration = Place(new QDoubleSpinBox(this), "seDuration", 96);
  // The longest duration is the one that reaches MaxAnimationFrames at the highest frame rate. The
  // double keeps the division from dropping its fraction.
  seDuration->setRange(0.1, MaxAnimationFrames / double{MaxFramesPerSecond});
  seDuration->setDecimals(1);
  seDuration->setSuffix(" s");
  seDuration->setValue(3);
  NewLabel(this, "Label_Duration", "&Duration", seDuration, 96);
  seFps = Place(new QSpinBox(this), "seFps", 124);
  seFps->setRange(MinFramesPerSecond, MaxFramesPerSecond);
  seFps->setValue(30);
  NewLabel(this, "Label_Fps", "Frames a &second", seFps, 124);
  cbEase = Place(new QComboBox(this), "cbEase", 152);
  for (const TAnimationEase ease : {aeLinear, aeSmooth, aePingPong})
    cbEase->addItem(EaseName(ease), static_cast<int>(ease));
  NewLabel(this, "Label_Ease", "E&ase", cbEase, 152);
  cbLoop = Place(new QCheckBox("Loo&p (ends where it starts)", this), "cbLoop", 180);
  // Replaces the geometry set by Place: the box carries its own caption and so takes up the label
  // column too.
  cbLoop->setGeometry(240, 180, 244, 22);
  cbSize = Place(new QComboBox(this), "cbSize", 208);
  // Sizes may be typed as well as picked, so the text is parsed and checked wherever it is used.
  cbSize->setEditable(true);
  cbSize->addItems({"210x128", "640x480", "1280x720", "1920x1080", "3840x2160"});
  cbSize->setCurrentText("1280x720");
  NewLabel(this, "Label_Size", "Si&ze", cbSize, 208);
  cbFormat = Place(new QComboBox(this), "cbFormat", 236);
  cbFormat->addItem("Animated WebP", static_cast<int>(vfWebP));
  cbFormat->addItem("MP4 video", static_cast<int>(vfMp4));
  NewLabel(this, "Label_Format", "For&mat", cbFormat, 236);
  cbIncludeGenes = new QCheckBox("Include &genes", this);
  cbIncludeGenes->setObjectName("cbIncludeGenes");
  cbIncludeGenes->setGeometry(16, 276, 210, 22);
  cbIncludeGenes->setChecked(true);
  cbIncludeGenes->setToolTip("Writes the network of the first image into the file");
  // Told as the size is typed or the format chosen, not only at the export.
  Label_SizeProblem = new QLabel(this);
  Label_SizeProblem->setObjectName("Label_SizeProblem");
  Label_SizeProblem->setGeometry(240, 262, 244, 36);
  Label_SizeProblem->setWordWrap(true);
  Label_SizeProblem->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QPalette warning = Label_SizeProblem->palette();
  warning.setColor(QPalette::WindowText, Qt::darkRed);
  Label_SizeProblem->setPalette(warning);

  ProgressBar_Export = new QProgressBar(this);
  ProgressBar_Export->setObjectName("ProgressBar_Export");
  ProgressBar_Export->setGeometry(16, 306, 350, 20);
  ProgressBar_Export->setValue(0);
  Label_TimeLeft = new QLabel(this);
  Label_TimeLeft->setObjectName("Label_TimeLeft");
  Label_TimeLeft->setGeometry(376, 306, 108, 20);
  Label_ExportStatus = new QLabel(this);
  Label_ExportStatus->setObjectName("Label_ExportStatus");
  Label_ExportStatus->setGeometry(16, 372, 468, 22);

  Button_Export = new QPushButton("&Export...", this);
  Button_Export->setObjectName("Button_Export");
  Button_Export->setGeometry(16, 338, 90, 25);
  Button_Cancel = new QPushButton("&Cancel", this);
  Button_Cancel->setObjectName("Button_Cancel");
  Button_Cancel->setGeometry(114, 338, 90, 25);
  Button_Cancel->setEnabled(false);
  Button_Close = new QPushButton("Cl&ose", this);
  Button_Close->setObjectName("Button_Close");
  Button_Close->setGeometry(394, 338, 90, 25);
  // Buttons in a QDialog are auto-default, so Enter in one of the boxes could otherwise press
  // Export.
  for (QPushButton* button : {Button_Export, Button_Cancel, Button_Close})
    button->setAutoDefault(false);
  connect(Button_Export, &QPushButton::clicked, this,
          [this] { Guarded([this] { Button_ExportClick(); }); });
  connect(Button_Cancel, &QPushButton::clicked, this,
          [this] { Guarded([this] { Button_CancelClick(); }); });
  // The call is virtual and reaches the override below, so Close also asks about a running export.
  connect(Button_Close, &QPushButton::clicked, this, &QDialog::reject);

  Timer_Preview = new QTimer(this);
  Timer_Preview->setObjectName("Timer_Preview");
  connect(Timer_Preview, &QTimer::timeout, this,
          [this] { Guarded([this] { Timer_PreviewTimer(); }); });

  // Connected after the initial values are set; otherwise filling the boxes would run
  // SettingsChange before a kind exists.
  auto settingsChange = [this] { Guarded([this] { SettingsChange(); }); };
  for (QComboBox* box : {cbKind, cbLink, cbEase})
    connect(box, &QComboBox::currentIndexChanged, this, settingsChange);
  for (QDoubleSpinBox* box : {seFrom, seTo, seDuration})
    connect(box, &QDoubleSpinBox::valueChanged, this, settingsChange);
  connect(seFps, &QSpinBox::valueChanged, this, settingsChange);
  connect(cbLoop, &QCheckBox::toggled, this, settingsChange);
  // Size and format do not restart the preview, which is drawn at the grid's image size whatever
  // they are.
  auto sizeChange = [this] { Guarded([this] { ShowSizeProblem(); }); };
  connect(cbSize, &QComboBox::currentTextChanged, this, sizeChange);
  connect(cbFormat, &QComboBox::currentIndexChanged, this, sizeChange);
}

TVideoFormat TfrmAnimate::Format() const {
  return static_cast<TVideoFormat>(cbFormat->currentData().toInt());
}

void TfrmAnimate::ShowSizeProblem() {
  Label_SizeProblem->setText(AnimationSizeProblem(cbSize->currentText(), Format()));
}

// Offers just the kinds this image has material for, then selects the requested one. MakeFrames
// relies on this: it dereferences FSecond for a morph without testing it.
void TfrmAnimate::AddKinds(const TAnimationSubject& subject) {
  // Adding the first item to an empty box selects it, which would start a preview before the
  // requested kind is chosen.
  const QSignalBlocker quiet(cbKind);
  if (cbLink->count() > 0) cbKind->addItem("Weight sweep", static_cast<int>(akSweep));
  if (FSecond) cbKind->addItem("Morph", static_cast<int>(akMorph));
  if (FOptions.PerlinNoise) cbKind->addItem("Flow", static_cast<int>(akFlow));
  if (cbKind->count() == 0)
    throw EAnimationError(
        "This image has no enabled link to sweep, no second image to morph into and no Perlin "
        "noise to flow");
  const int kind = cbKind->findData(static_cast<int>(subject.Kind));
  // findData gives -1 for a kind that was not added; the first kind offered is used then.
  cbKind->setCurrentIndex(std::max(0, kind));
  const int link = cbLink->findData(subject.SweepLink);
  // An unknown link leaves the box on its first link.
  if (link >= 0) cbLink->setCurrentIndex(link);
}

// Read from the item's data because the index of a kind depends on which ones were offered.
TAnimationKind TfrmAnimate::Kind() const {
  return static_cast<TAnimationKind>(cbKind->currentData().toInt());
}

TAnimationTiming TfrmAnimate::Timing() const {
  TAnimationTiming timing;
  timing.FramesPerSecond = seFps->value();
  // Rounds to the nearest frame, so 2.5 s at 25 a second is 62.5 and gives 63. The minimum of one
  // matters because the preview takes its frame number modulo this count.
  timing.FrameCount =
      std::max(1, static_cast<int>(std::lround(seDuration->value() * seFps->value())));
  timing.Ease = static_cast<TAnimationEase>(cbEase->currentData().toInt());
  timing.Loop = cbLoop->isChecked();
  return timing;
}

// Builds a new source from the current controls. Flow is told about looping here, while for the
// other kinds the loop setting travels in the timing alone.
std::unique_ptr<TFrameSource> TfrmAnimate::MakeFrames() const {
  switch (Kind()) {
    case akMorph:
      return MakeMorphFrames(*FFirst, *FSecond, FNoise, FOptions);
    case akFlow:
      return MakeFlowFrames(*FFirst, {}, cbLoop->isChecked(), FNoise, FOptions);
    // The sweep is built after the switch, so that the function returns a source on every path.
    case akSweep:
      break;
  }
  return MakeSweepFrames(*FFirst, cbLink->currentData().toInt(), seFrom->value(), seTo->value(),
                         FNoise, FOptions);
}

void TfrmAnimate::SettingsChange() {
  const bool sweep = Kind() == akSweep;
  for (QWidget* control : std::initializer_list<QWidget*>{cbLink, seFrom, seTo})
    control->setEnabled(sweep);
  Timer_Preview->stop();
  // Dropped before the new source is built: if MakeFrames throws, the preview stays empty instead
  // of running on with outdated settings.
  FPreviewFrames.reset();
  FPreviewFrames = MakeFrames();
  FPreviewFrame = 0;
  // Whole milliseconds: 30 frames a second gives 33.
  Timer_Preview->setInterval(1000 / seFps->value());
  // Draws the first frame at once instead of after one interval. During an export this single
  // frame is all the preview shows of the change.
  Timer_PreviewTimer();
  if (!Exporting()) Timer_Preview->start();
}

void TfrmAnimate::Timer_PreviewTimer() {
  if (!FPreviewFrames) return;
  const TAnimationTiming timing = Timing();
  // Wraps after the last frame: with 90 frames, number 90 becomes 0 again.
  FPreviewFrame %= timing.FrameCount;
  TPixelBuffer& bitmap = Image_Preview->Bitmap();
  if (bitmap.Width() != GridImageSize.width() || bitmap.Height() != GridImageSize.height())
    bitmap.SetSize(GridImageSize.width(), GridImageSize.height());
  // A failure stops the preview instead of showing its box at every tick.
  Timer_Preview->stop();
  FPreviewFrames->RenderFrame(FramePlace(timing, FPreviewFrame), bitmap, 1);
  // Restarted after the drawing, so the interval counts from here and a slow render lowers the
  // preview's rate instead of piling up ticks.
  if (!Exporting()) Timer_Preview->start();
  Image_Preview->update();
  ++FPreviewFrame;
}

void TfrmAnimate::Button_ExportClick() {
  // A bad size is told before the user picks a name.
  AnimationSizeOf(cbSize->currentText());
  if (const QString problem = AnimationSizeProblem(cbSize->currentText(), Format());
      !problem.isEmpty())
    throw EAnimationError(problem.toStdString());
  TSaveFileRequest request;
  request.ObjectName = "SaveDialog_SaveAnimation";
  request.Title = "Export Animation";
  request.NameFilters = {WebPFilter, Mp4Filter};
  request.SelectedNameFilter = Format() == vfMp4 ? Mp4Filter : WebPFilter;
  QString chosenFilter;
  const QString chosen = ExecuteSaveFileDialog(this, request, &chosenFilter);
  // An empty name means the user chose no file.
  if (chosen.isEmpty()) return;
  std::string name = QFile::encodeName(chosen).toStdString();
  // A name without either ending gets the chosen kind's.
  const QString lower = chosen.toLower();
  if (!lower.endsWith(".webp") && !lower.endsWith(".mp4"))
    name += chosenFilter == Mp4Filter ? ".mp4" : ".webp";
  // The name's ending decides; the format box follows it.
  cbFormat->setCurrentIndex(cbFormat->findData(static_cast<int>(VideoFormatOfName(name))));
  StartExport(name);
}

void TfrmAnimate::StartExport(const std::string& fileName) {
  // Assigning to a std::thread that is still joinable ends the program, so an earlier export is
  // cancelled and joined first. The checks that follow run before the new thread exists, so a
  // refused size leaves nothing running.
  StopExport();
  TAnimationExportRequest request;
  request.FileName = fileName;
  const QSize size = AnimationSizeOf(cbSize->currentText());
  request.Width = size.width();
  request.Height = size.height();
  request.Timing = Timing();
  CheckTiming(request.Timing);
  // Checked again by the file name, whose ending decides the format, whatever the format box said
  // when the size was first tested.
  if (VideoFormatOfName(fileName) == vfMp4 && (size.width() % 2 != 0 || size.height() % 2 != 0))
    throw EAnimationError("An MP4 video needs an even width and height");
  // Built here: a frame source takes nodes and links from the engine's
  // cache, which belongs to this thread.
  FExportFrames = MakeFrames();
  // A morph's file carries its first network.
  if (cbIncludeGenes->isChecked())
    request.Genes = NetworkXml(*FFirst, PictureOptionsOf(*FFirst, FOptions));
  // Cancel and StopExport leave this flag set, and a leftover would cancel the new export as well.
  // The exporter holds a pointer to it, so it must outlive the thread.
  FCancel = false;
  FExportDone = false;
  request.Cancel = &FCancel;
  // Called while the export runs on its thread. The figures are copied into the posted call,
  // because Qt allows widgets to be used in the GUI thread only.
  request.Progress = [this](const TAnimationProgress& progress) {
    FInbox->Post([this, progress] { ExportProgress(progress); });
  };
  // The bar counts frames, so FramesDone can be shown without conversion.
  ProgressBar_Export->setRange(0, request.Timing.FrameCount);
  ProgressBar_Export->setValue(0);
  Label_TimeLeft->clear();
  Label_ExportStatus->setText(QString("Exporting %1 ...").arg(QString::fromStdString(fileName)));
  ShowExporting(true);
  const QString name = QString::fromStdString(fileName);
  // The request and the name are captured by value because this method returns while the thread is
  // still running. The frames are reached through the window and must stay in place until the
  // join.
  FExport = std::thread([this, request, name] {
    bool completed = false;
    QString error;
    // An exception that leaves a thread's function ends the program, so the failure is carried as
    // text to ExportFinished.
    try {
      completed = ExportAnimation(*FExportFrames, request);
    } catch (const std::exception& failure) {
      error = QString::fromStdString(failure.what());
    }
    FExportDone = true;
    FInbox->Post([this, completed, error, name] { ExportFinished(completed, error, name); });
  });
  FInbox->Start([this] { return FExportDone.load(); });
}

void TfrmAnimate::ExportProgress(const TAnimationProgress& progress) {
  ProgressBar_Export->setValue(progress.FramesDone);
  Label_TimeLeft->setText(TimeLeftText(progress.SecondsLeft));
}

void TfrmAnimate::ExportFinished(bool completed, const QString& error, const QString& fileName) {
  // Joined before the frames are freed, since the thread draws from them. StopExport may have
  // joined it already, and joining twice is an error.
  if (FExport.joinable()) FExport.join();
  FExportFrames.reset();
  ShowExporting(false);
  Label_TimeLeft->clear();
  // There are three endings: an error text means failure, otherwise completed tells a saved file
  // from a cancelled one.
  if (!error.isEmpty()) {
    Label_ExportStatus->setText("The export failed; no file was written");
    ShowErrorMessage(QString("%1: %2").arg(fileName, error));
  } else if (completed) {
    Label_ExportStatus->setText(QString("Saved %1").arg(fileName));
  } else {
    ProgressBar_Export->setValue(0);
    Label_ExportStatus->setText("Cancelled; no file was written");
  }
  // The user has already chosen to wait and close, so the base class is called directly and the
  // question is not asked again. The window closes after a failure too, once its message has been
  // shown.
  if (FCloseWhenDone) QDialog::reject();
}

void TfrmAnimate::Button_CancelClick() {
  // Only asks the export to stop; the buttons and the status change when ExportFinished arrives.
  FCancel = true;
}

// Cancels and waits, which blocks the window until the thread has noticed the flag. Does nothing
// when no thread is there to join.
void TfrmAnimate::StopExport() {
  if (!FExport.joinable()) return;
  FCancel = true;
  FExport.join();
  FExportFrames.reset();
}

void TfrmAnimate::ShowExporting(bool exporting) {
  Button_Export->setEnabled(!exporting);
  Button_Cancel->setEnabled(exporting);
  // The preview would wait for the export's frames: renders take turns.
  if (exporting)
    Timer_Preview->stop();
  else
    Timer_Preview->start();
}

void TfrmAnimate::reject() {
  // Escape, Close and the title bar all end here; an export in progress is
  // not thrown away unasked.
  if (Exporting()) {
    const TQuitChoice answer = AskWhileExporting(
        this, {"CloseDuringExportBox", "Close Animate", "The animation is still being exported.",
               "The window can wait for the export and close when it is done, or cancel it now "
               "(no file is left behind) and close.",
               "&Wait, Then Close", "&Cancel Export and Close", "&Don't Close"});
    // Staying leaves both the export and the window as they are. Choosing to cancel falls through
    // to StopExport below, and so does waiting for an export that has ended in the meantime.
    if (answer == TQuitChoice::qcStay) return;
    // The export may have ended while the question was open.
    if (answer == TQuitChoice::qcWait && Exporting()) {
      // The user may close and choose to wait several times; the sentence is added to the status
      // once.
      if (!FCloseWhenDone)
        Label_ExportStatus->setText(Label_ExportStatus->text() +
                                    " The window closes when it is done.");
      FCloseWhenDone = true;
      return;
    }
  }
  StopExport();
  QDialog::reject();
}

void TfrmAnimate::done(int result) {
  // QDialog's accept and reject both end in done, so the settings are saved however the window is
  // closed. The list must match the one restored in the constructor. Kind, link and weight range
  // are in neither, as they depend on the image being animated.
  SaveControls(*this, {seDuration, seFps, cbEase, cbLoop, cbSize, cbFormat, cbIncludeGenes});
  QDialog::done(result);
}

void ShowAnimateWindow(QWidget* parent, const TNoise& noise, const TRenderOptions& options,
                       const TAnimationSubject& subject) {
  // The constructor throws when there is nothing to animate, so it runs inside the guard as well.
  // The call returns when the window has closed, and the window's destructor stops any export
  // still running.
  Guarded([&] {
    TfrmAnimate window(parent, noise, options, subject);
    window.exec();
  });
}
