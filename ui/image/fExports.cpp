/*
 * Shows the progress of the background exports, lets the user cancel them, and can hold back the
 * program's quit until they are done. Add puts a job in the queue and raises the pending count;
 * the queue reports from its own thread, and an inbox carries each report to the window's thread,
 * where ShowStatus and ShowEnd update the controls. ShowEnd lowers the count, and at zero it runs
 * the quit action if one is waiting. There is one shared window, created when first needed and
 * deleted as the application quits.
 */
#include "fExports.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>
#include <cmath>

#include "uGuard.h"
#include "uSaveFileDialog.h"
#include "uSettings.h"
#include "uUiInbox.h"

namespace {

// A QPointer turns null when the window is deleted, so Running and Instance do not follow a
// dangling pointer afterwards.
QPointer<TfrmExports> TheWindow;

bool OpenFolderOnDesktop(const QString& folder) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

// Holds the replaceable action behind "Show in Folder". It is created at the first call, so it
// does not depend on the order in which static objects are set up.
TfrmExports::TFolderOpener& FolderOpener() {
  static TfrmExports::TFolderOpener opener = OpenFolderOnDesktop;
  return opener;
}

QString ShortName(const std::string& fileName) {
  return QFileInfo(QFile::decodeName(fileName.c_str())).fileName();
}

QString WaitingCaption(const TWaitingExport& waiting) {
  // Gives, for example, "cat.png (1920 × 1080 PNG)".
  return QString("%1 (%2 × %3 %4)")
      .arg(ShortName(waiting.FileName))
      .arg(waiting.Settings.Width)
      .arg(waiting.Settings.Height)
      .arg(ImageFormatCaption(waiting.Settings.Format));
}

// Every window on the screen but this one: the windows a quit hides.
std::vector<QPointer<QWidget>> OtherVisibleWindows(const QWidget& self) {
  // Held as QPointers because a window may be deleted while it is hidden; Button_DontQuitClick
  // then finds null and passes over it.
  std::vector<QPointer<QWidget>> windows;
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window != &self && window->isVisible() && window->isWindow() &&
        window->windowType() != Qt::ToolTip && window->windowType() != Qt::Popup)
      windows.emplace_back(window);
  return windows;
}

}  // namespace

QString ImageFormatCaption(TImageFileFormat format) {
  switch (format) {
    case TImageFileFormat::ifPNG:
      return "PNG";
    case TImageFileFormat::ifJPEG:
      return "JPEG";
    case TImageFileFormat::ifBMP:
      return "BMP";
  }
  // Reached for a value outside the three formats, and gives an empty caption.
  return {};
}

TfrmExports& TfrmExports::Instance() {
  if (!TheWindow) {
    // The window has no parent that would delete it; the aboutToQuit handler below does so.
    TheWindow = new TfrmExports();
    // A running export is cancelled and its thread joined before the
    // program's static objects (the renderer's threads) go.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, TheWindow, [] { delete TheWindow; });
  }
  return *TheWindow;
}

// Goes by the pointer and not through Instance, so that asking does not create the window.
int TfrmExports::Running() {
  return TheWindow ? TheWindow->Pending() : 0;
}

void TfrmExports::SetFolderOpener(TFolderOpener opener) {
  // An empty opener brings back the desktop's own.
  FolderOpener() = opener ? std::move(opener) : TFolderOpener(OpenFolderOnDesktop);
}

TfrmExports::TfrmExports() : QWidget(nullptr, Qt::Window) {
  setObjectName("frmExports");
  setWindowTitle("Exports");
  // This window does not count when Qt decides whether the last window has closed, so leaving it
  // open does not keep the program running.
  setAttribute(Qt::WA_QuitOnClose, false);
  // The controls are built before the queue, so a report cannot find them missing. ShowWaiting,
  // called from there, copes with FQueue still being null.
  CreateControls();
  KeepWindowPlace(*this);

  // The queue calls back on its own thread; the window is changed on its own.
  FInbox = new TUiInbox(this);
  // The inbox has to exist before the queue, because both callbacks post to it. They capture
  // copies of the status, name and message: the references they receive need not last until the
  // posted call runs.
  FQueue = std::make_unique<TImageExportQueue>(
      [this](const TExportStatus& status) { FInbox->Post([this, status] { ShowStatus(status); }); },
      [this](const std::string& fileName, TExportEnd end, const std::string& message) {
        const QString name = QFile::decodeName(fileName.c_str());
        const QString text = QString::fromStdString(message);
        FInbox->Post([this, name, end, text] { ShowEnd(name, end, text); });
      });
}

TfrmExports::~TfrmExports() = default;

void TfrmExports::CreateControls() {
  auto* layout = new QVBoxLayout(this);
  lbExportFile = new QLabel("No export is running", this);
  lbExportFile->setObjectName("lbExportFile");
  pbExport = new QProgressBar(this);
  pbExport->setObjectName("pbExport");
  // A thousand steps let the bar move by tenths of a percent.
  pbExport->setRange(0, 1000);
  pbExport->setMinimumWidth(360);
  lbTimeLeft = new QLabel(this);
  lbTimeLeft->setObjectName("lbTimeLeft");
  Button_CancelExport = new QPushButton("Cancel", this);
  Button_CancelExport->setObjectName("Button_CancelExport");
  Button_CancelExport->setEnabled(false);

  lbWaiting = new QLabel("Waiting their turn:", this);
  lbWaiting->setObjectName("lbWaiting");
  FWaitingList = new QWidget(this);
  FWaitingList->setObjectName("WaitingExports");
  FWaitingRows = new QVBoxLayout(FWaitingList);
  FWaitingRows->setContentsMargins(12, 0, 0, 0);

  lbLastExport = new QLabel(this);
  lbLastExport->setObjectName("lbLastExport");
  lbLastExport->setWordWrap(true);
  // The file a folder is shown for: the last one written, which need not
  // be the last export to end.
  lbLastWritten = new QLabel(this);
  lbLastWritten->setObjectName("lbLastWritten");
  Button_ShowInFolder = new QPushButton("Show in &Folder", this);
  Button_ShowInFolder->setObjectName("Button_ShowInFolder");
  Button_ShowInFolder->setEnabled(false);
  auto* written = new QHBoxLayout();
  written->addWidget(lbLastWritten, 1);
  written->addWidget(Button_ShowInFolder);

  lbQuitWhenDone = new QLabel(
      "<b>Visaro quits as soon as these exports are done.</b> Cancel an export to stop it, or "
      "choose \"Don't Quit\" to go on working.",
      this);
  lbQuitWhenDone->setObjectName("lbQuitWhenDone");
  lbQuitWhenDone->setWordWrap(true);
  Button_DontQuit = new QPushButton("&Don't Quit", this);
  Button_DontQuit->setObjectName("Button_DontQuit");

  // The program's own news first, where the eye lands.
  layout->addWidget(lbQuitWhenDone);
  layout->addWidget(Button_DontQuit, 0, Qt::AlignRight);
  layout->addWidget(lbExportFile);
  layout->addWidget(pbExport);
  layout->addWidget(lbTimeLeft);
  layout->addWidget(Button_CancelExport, 0, Qt::AlignRight);
  layout->addWidget(lbWaiting);
  layout->addWidget(FWaitingList);
  layout->addWidget(lbLastExport);
  layout->addLayout(written);
  layout->addStretch();
  // Hides the waiting list and the quit notice from the start, as neither has anything to tell
  // yet.
  ShowWaiting();
  ShowQuitWhenDone(false);

  connect(Button_CancelExport, &QPushButton::clicked, this,
          [this] { Guarded([this] { Button_CancelExportClick(); }); });
  connect(Button_ShowInFolder, &QPushButton::clicked, this,
          [this] { Guarded([this] { Button_ShowInFolderClick(); }); });
  connect(Button_DontQuit, &QPushButton::clicked, this,
          [this] { Guarded([this] { Button_DontQuitClick(); }); });
}

// To be called on the window's own thread, since it changes the count and the controls directly.
void TfrmExports::Add(TExportJob job, QWidget* opener) {
  FQueue->Add(std::move(job));
  // Raised before the inbox starts, because the condition given to Start reads it: at 0 that
  // condition would hold at once. A quick export cannot lower it first, since its end arrives
  // through the inbox.
  ++FPending;
  FInbox->Start([this] { return FPending == 0; });
  Button_CancelExport->setEnabled(true);
  ShowWaiting();
  // Showing comes before the transient parent is set, because a top-level widget has no window
  // handle until its native window is created.
  show();
  raise();
  // A modal window blocks every other window unless it is the transient
  // parent.
  QWidget* openerWindow = opener != nullptr ? opener->window() : nullptr;
  if (openerWindow && openerWindow->isModal() && openerWindow->windowHandle() && windowHandle())
    windowHandle()->setTransientParent(openerWindow->windowHandle());
}

// Unlike Add, this also asks for the keyboard focus, as the user has to deal with this window now.
void TfrmExports::ShowWindow() {
  ShowWaiting();
  show();
  raise();
  activateWindow();
}

void TfrmExports::Button_CancelExportClick() {
  // By its id: the export that shows now, never one that started since.
  if (FRunningId != 0)
    FQueue->Cancel(FRunningId);
  else
    FQueue->CancelCurrent();
}

void TfrmExports::Button_ShowInFolderClick() {
  // The path is kept from the last export that was written; a later failure or cancel does not
  // replace it.
  if (FLastWritten.isEmpty()) return;
  const QString folder = QFileInfo(FLastWritten).absolutePath();
  if (!FolderOpener()(folder))
    ShowErrorMessage(QString("The folder %1 could not be opened.").arg(AbbreviateHome(folder)));
}

void TfrmExports::ShowStatus(const TExportStatus& status) {
  // Remembers which export the user is looking at, so that the Cancel button acts on that one.
  FRunningId = status.Id;
  QString caption = "Exporting " + ShortName(status.FileName);
  if (status.Waiting > 0) caption += QString(" (%1 more waiting)").arg(status.Waiting);
  lbExportFile->setText(caption);
  // The fraction runs from 0 to 1: 0.256 sets the bar to 256 of 1000.
  pbExport->setValue(static_cast<int>(std::lround(status.Fraction * 1000)));
  // A negative time means that there is no estimate yet.
  lbTimeLeft->setText(status.SecondsLeft < 0
                          ? QString("Estimating the time left …")
                          : QString("About %1 s left").arg(std::lround(status.SecondsLeft)));
  // ShowIdle may have disabled the button since the last status.
  Button_CancelExport->setEnabled(true);
  // An export that has started is no longer waiting, so its row has to go.
  ShowWaiting();
}

// Settles one export, whichever way it ended. The order counts: first the controls, then the
// signal, then the error message, and the quit action last, so that receivers of the signal find
// the window up to date and a failure is reported before the program goes.
void TfrmExports::ShowEnd(const QString& fileName, TExportEnd end, const QString& message) {
  // Balances the increase in Add. The quit depends on this count, so each job must be counted down
  // exactly once.
  --FPending;
  const QString shortName = QFileInfo(fileName).fileName();
  switch (end) {
    case TExportEnd::eeWritten:
      lbLastExport->setText("Written: " + shortName);
      // Set for a written file alone, so "Show in Folder" does not lead to a picture that was
      // never made.
      FLastWritten = fileName;
      lbLastWritten->setText("In " + AbbreviateHome(QFileInfo(fileName).absolutePath()) + ": " +
                             shortName);
      Button_ShowInFolder->setEnabled(true);
      break;
    case TExportEnd::eeCancelled:
      lbLastExport->setText("Cancelled: " + shortName + " (no file written)");
      break;
    case TExportEnd::eeFailed:
      lbLastExport->setText("Failed: " + shortName + " (no file written): " + message);
      break;
  }
  // The window tells how things stand before any box about them opens.
  if (FPending == 0) ShowIdle();
  ShowWaiting();
  emit ExportEnded(fileName, end, message);
  if (end == TExportEnd::eeFailed) ShowErrorMessage(message);
  // The count is read afresh, because a receiver of the signal may have added another export; the
  // quit then waits for that one too.
  if (FPending == 0 && FQuitWhenDone) {
    // The action is moved out and the member cleared before the call. A quit that closes this
    // window would otherwise reach closeEvent with the member still set, which would call the quit
    // off and bring the hidden windows back. The explicit clearing is needed because a moved-from
    // function is not guaranteed to be empty.
    const std::function<void()> quit = std::move(FQuitWhenDone);
    FQuitWhenDone = {};
    quit();
  }
}

void TfrmExports::ShowIdle() {
  // With no id, a Cancel click before the next status goes to CancelCurrent rather than to an
  // export that has ended.
  FRunningId = 0;
  lbExportFile->setText("No export is running");
  lbTimeLeft->clear();
  pbExport->setValue(0);
  Button_CancelExport->setEnabled(false);
}

// Brings the list in step with the queue. It is called after each change and each status, so it
// has to be cheap when nothing is different.
void TfrmExports::ShowWaiting() {
  const std::vector<TWaitingExport> waiting =
      FQueue ? FQueue->Waiting() : std::vector<TWaitingExport>{};
  std::vector<int> ids;
  for (const TWaitingExport& entry : waiting) ids.push_back(entry.Id);
  lbWaiting->setVisible(!waiting.empty());
  FWaitingList->setVisible(!waiting.empty());
  // The same ids in the same order keep the existing rows. Rebuilding them at every status would
  // replace a Cancel button while the user is pressing it. When 4 is taken out of 3, 4, 5, the
  // lists differ and the rows are made anew.
  if (ids == FWaitingShown) return;
  FWaitingShown = ids;
  // A row may hold the button being clicked: it goes once the click is done.
  while (QLayoutItem* row = FWaitingRows->takeAt(0)) {
    if (QWidget* widget = row->widget()) {
      widget->hide();
      // Without a parent, the old row no longer belongs to the list widget while it waits for its
      // deferred deletion.
      widget->setParent(nullptr);
      widget->deleteLater();
    }
    // takeAt hands over the layout item, which is separate from the widget and has to be deleted
    // here.
    delete row;
  }
  for (const TWaitingExport& entry : waiting) {
    auto* row = new QWidget(FWaitingList);
    row->setObjectName("WaitingExport");
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(WaitingCaption(entry), row);
    caption->setObjectName("lbWaitingExport");
    auto* cancel = new QPushButton("Cancel", row);
    cancel->setObjectName("Button_CancelWaiting");
    cancel->setToolTip("Take " + ShortName(entry.FileName) + " from the queue");
    rowLayout->addWidget(caption, 1);
    rowLayout->addWidget(cancel);
    // The handler outlives this loop, so it keeps the number and not a reference to the entry.
    const int id = entry.Id;
    connect(cancel, &QPushButton::clicked, this, [this, id] {
      Guarded([this, id] {
        FQueue->Cancel(id);
        // Refreshes the list at once instead of at the next status. The clicked row is removed
        // inside its own click, which the deferred deletion allows.
        ShowWaiting();
      });
    });
    FWaitingRows->addWidget(row);
  }
}

TQuitChoice AskWhileExporting(QWidget* parent, const TWhileExportingQuestion& question) {
  QMessageBox box(QMessageBox::Question, question.Title, question.Text, QMessageBox::NoButton,
                  parent);
  box.setObjectName(question.ObjectName);
  box.setInformativeText(question.Details);
  // Standard buttons with texts of their own: the wording is free, while the answer can still be
  // read as Yes, Discard or Cancel below.
  box.addButton(QMessageBox::Yes)->setText(question.Wait);
  box.addButton(QMessageBox::Discard)->setText(question.Cancel);
  box.addButton(QMessageBox::Cancel)->setText(question.Stay);
  box.setDefaultButton(QMessageBox::Yes);
  // Escape and closing the box count as staying, so neither can cancel an export or quit.
  box.setEscapeButton(QMessageBox::Cancel);
  box.exec();
  switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Yes:
      return TQuitChoice::qcWait;
    case QMessageBox::Discard:
      return TQuitChoice::qcCancelExports;
    default:
      return TQuitChoice::qcStay;
  }
}

TQuitChoice TfrmExports::AskToQuit(QWidget* parent) {
  // Chooses between the singular and plural texts; with 3 pending the box says "3 exports are
  // still running or waiting their turn."
  const bool one = FPending == 1;
  return AskWhileExporting(
      parent,
      {"QuitDuringExportsBox", "Quit Visaro",
       one ? QString("An export is still running.")
           : QString("%1 exports are still running or waiting their turn.").arg(FPending),
       one ? QString("Visaro can wait for it and quit when it is done, or cancel it now (no file "
                     "is left behind) and quit.")
           : QString("Visaro can wait for them and quit when they are done, or cancel them now "
                     "(no file is left behind) and quit."),
       "&Wait, Then Quit", "&Cancel Exports and Quit", "&Don't Quit"});
}

// The pending count is not reset here; it goes down as the ends arrive in ShowEnd.
void TfrmExports::CancelAll() {
  FQueue->CancelAll();
  ShowWaiting();
}

// Call it while exports are pending: the action is run from ShowEnd, so with none left nothing
// would trigger it.
void TfrmExports::QuitWhenDone(std::function<void()> quit) {
  FQuitWhenDone = std::move(quit);
  // The list is taken before anything is hidden, because it holds visible windows only. They are
  // hidden and not closed, so that Button_DontQuitClick can show the same ones again.
  FHiddenForQuit = OtherVisibleWindows(*this);
  for (const QPointer<QWidget>& window : FHiddenForQuit) window->hide();
  ShowQuitWhenDone(true);
  ShowWindow();
}

void TfrmExports::Button_DontQuitClick() {
  // Dropping the action is what calls off the quit; the exports themselves are not touched.
  FQuitWhenDone = {};
  ShowQuitWhenDone(false);
  for (const QPointer<QWidget>& window : FHiddenForQuit)
    if (window) window->show();
  // Forgets the windows, so a later click or close does not show ones the user has since closed.
  FHiddenForQuit.clear();
}

void TfrmExports::ShowQuitWhenDone(bool waiting) {
  lbQuitWhenDone->setVisible(waiting);
  Button_DontQuit->setVisible(waiting);
  // The wrapped text takes the height its width needs.
  if (waiting) adjustSize();
}

void TfrmExports::closeEvent(QCloseEvent* event) {
  // Closed while the program waits to quit, it would leave no window on the
  // screen: the others come back, and the exports run on.
  if (FQuitWhenDone) Button_DontQuitClick();
  // Closing merely hides the window. The object and its queue live on, and Add or ShowWindow can
  // show it again.
  QWidget::closeEvent(event);
}
