/*
 * Drives dialogs, menus and mouse input for window tests. A modal dialog blocks the code that
 * opened it, so the answers come from timers that fire inside the dialog's own event loop and must
 * be set up before it opens. WhenModalShown serves a single answer, TErrorBoxes closes and records
 * message boxes, and TDialogScript plays a list of steps in order. The last two mark a dialog as
 * answered, so that later polls pass over it. The remaining helpers send input events or wait with
 * the event loop running.
 */
#include "uGuiTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <utility>

namespace {
constexpr int PollMilliseconds = 10;
constexpr int BoxPollMilliseconds = 5;
// The object name by which StopModalAnswers finds the timers of WhenModalShown.
constexpr const char* ModalAnswerName = "WhenModalShown";
// Set on a dialog once answered: it stays on screen until its loop has seen
// the answer, and no second answer may reach it.
constexpr const char* AnsweredProperty = "answeredByTest";
}  // namespace

// Answer returns true when it has dealt with the dialog; on false it is asked again at the next
// poll, 10 ms later, until the wait limit has passed.
QTimer* WhenModalShown(std::function<bool(QWidget&)> answer) {
  auto* timer = new QTimer(qApp);
  timer->setObjectName(ModalAnswerName);
  const QDeadlineTimer givingUp(WaitLimitMilliseconds);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, givingUp, answer] {
    QWidget* modal = QApplication::activeModalWidget();
    if ((modal && modal->isVisible() && answer(*modal)) || givingUp.hasExpired()) {
      timer->stop();
      // The timer is still emitting its own timeout here, so it must not be deleted at once.
      timer->deleteLater();
    }
  });
  timer->start(PollMilliseconds);
  return timer;
}

// The timers are direct children of qApp, and findChildren returns a list of its own, so deleting
// while walking it is fine.
void StopModalAnswers() {
  for (QTimer* timer : qApp->findChildren<QTimer*>(ModalAnswerName, Qt::FindDirectChildrenOnly))
    delete timer;
}

void TypeFileName(QFileDialog& dialog, const QString& name) {
  auto* nameField = dialog.findChild<QLineEdit*>("fileNameEdit");
  ASSERT_NE(nameField, nullptr) << "the file dialog has no name field";
  QTest::keyClick(nameField, Qt::Key_A, Qt::ControlModifier);
  // Ctrl+A has selected the old name, which typing replaces; an empty name types nothing, so the
  // selection needs Delete.
  if (name.isEmpty())
    QTest::keyClick(nameField, Qt::Key_Delete);
  else
    QTest::keyClicks(nameField, name);
  QTest::keyClick(nameField, Qt::Key_Return);
}

void AnswerFileDialog(const QString& folder, const QString& name) {
  AnswerModal<QFileDialog>([folder, name](QFileDialog& dialog) {
    dialog.setDirectory(folder);
    auto* nameField = dialog.findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(nameField, nullptr) << "the file dialog has no name field";
    nameField->setText(name);
    // QFileDialog::accept is protected, so it is called by name through the meta-object.
    QMetaObject::invokeMethod(&dialog, "accept");
  });
}

TErrorBoxes::TErrorBoxes() {
  QObject::connect(&FPoller, &QTimer::timeout, [this] { Poll(); });
  FPoller.start(BoxPollMilliseconds);
}

int TErrorBoxes::OpenBoxes() {
  int open = 0;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (qobject_cast<QMessageBox*>(widget) && widget->isVisible()) ++open;
  return open;
}

void TErrorBoxes::Poll() {
  // Counted before any box is answered, so that two boxes open together are seen as 2.
  MostOpenAtOnce = std::max(MostOpenAtOnce, OpenBoxes());
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(widget);
    if (!box || !box->isVisible() || box->property(AnsweredProperty).toBool()) continue;
    box->setProperty(AnsweredProperty, true);
    Texts.append(box->text());
    Icons.push_back(box->icon());
    // A box without an Ok button is rejected instead, so that its loop still ends.
    if (QAbstractButton* ok = box->button(QMessageBox::Ok))
      ok->click();
    else
      box->reject();
  }
}

namespace {

// The text put into Seen. An input dialog titled "Rename" with label "Name:" and value "a" reads
// "Rename|Name:|a"; a dialog of another kind gives its class name.
QString Describe(QWidget& dialog) {
  if (auto* message = qobject_cast<QMessageBox*>(&dialog)) return message->text();
  if (auto* input = qobject_cast<QInputDialog*>(&dialog))
    return input->windowTitle() + "|" + input->labelText() + "|" + input->textValue();
  return dialog.metaObject()->className();
}

template <class T>
bool Is(QWidget& dialog) {
  return qobject_cast<T*>(&dialog) != nullptr;
}
}  // namespace

TDialogScript::TDialogScript(QStringList leaveAlone)
    : FLeaveAlone(std::move(leaveAlone)), FPoller(new QTimer(qApp)) {
  // The lambda holds this, so the timer must not outlive the script; the destructor deletes it.
  QObject::connect(FPoller, &QTimer::timeout, FPoller, [this] { Poll(); });
  FPoller->start(BoxPollMilliseconds);
}

TDialogScript::~TDialogScript() {
  delete FPoller.data();
}

TDialogScript& TDialogScript::Then(std::function<bool(QWidget&)> wants,
                                 std::function<void(QWidget&)> answer) {
  FSteps.push_back({std::move(wants), std::move(answer)});
  return *this;
}

TDialogScript& TDialogScript::Press(QMessageBox::StandardButton button) {
  // The box must offer this button, as the click goes straight to it.
  return Then(Is<QMessageBox>,
              [button](QWidget& box) { static_cast<QMessageBox&>(box).button(button)->click(); });
}

TDialogScript& TDialogScript::Type(const QString& text) {
  return Then(Is<QInputDialog>, [text](QWidget& box) {
    auto& input = static_cast<QInputDialog&>(box);
    input.setTextValue(text);
    input.accept();
  });
}

TDialogScript& TDialogScript::CancelInput() {
  return Then(Is<QInputDialog>, [](QWidget& box) { static_cast<QInputDialog&>(box).reject(); });
}

// The path is split for the dialog: "/tmp/a/b.png" opens folder "/tmp/a" and types "b.png".
TDialogScript& TDialogScript::ChooseFile(const QString& fileName) {
  return Then(Is<QFileDialog>, [fileName](QWidget& dialog) {
    auto& files = static_cast<QFileDialog&>(dialog);
    const QFileInfo file(fileName);
    files.setDirectory(file.absolutePath());
    TypeFileName(files, file.fileName());
  });
}

// Matches derived classes too, whereas FLeaveAlone compares the exact class name.
TDialogScript& TDialogScript::Dismiss(const char* className) {
  return Then([className](QWidget& dialog) { return dialog.inherits(className); },
              [](QWidget& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); });
}

void TDialogScript::Poll() {
  QWidget* modal = QApplication::activeModalWidget();
  if (!modal || !modal->isVisible() || modal->property(AnsweredProperty).toBool()) return;
  // Such a dialog is neither marked nor recorded, and uses up no step.
  if (FLeaveAlone.contains(modal->metaObject()->className())) return;
  // A dialog stays the active modal widget until its loop has seen the answer.
  modal->setProperty(AnsweredProperty, true);
  // Recorded before the answer, which may change the dialog's text or value.
  Seen.append(Describe(*modal));
  if (FNextStep < FSteps.size() && FSteps[FNextStep].Wants(*modal)) {
    // The index moves on before the answer runs, so a dialog opened from within the answer meets
    // the next step.
    FSteps[FNextStep++].Answer(*modal);
    return;
  }
  // FNextStep stays where it is: when an input dialog comes before an expected message box, it is
  // escaped and the step still waits for the box.
  Seen.last().prepend("unexpected: ");
  QTest::keyClick(modal, Qt::Key_Escape);
}

namespace {
// Buttons is the state after the event: the left button for a press, none for a release.
void SendMouse(QWidget* widget, QEvent::Type type, QPoint position, Qt::MouseButtons buttons) {
  QMouseEvent event(type, position, widget->mapToGlobal(position), Qt::LeftButton, buttons, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}
}  // namespace

void DoubleClick(QWidget* widget, QPoint position) {
  // QPoint(0, 0) counts as null and so means the centre; that corner itself cannot be clicked.
  if (position.isNull()) position = widget->rect().center();
  SendMouse(widget, QEvent::MouseButtonPress, position, Qt::LeftButton);
  SendMouse(widget, QEvent::MouseButtonRelease, position, Qt::NoButton);
  SendMouse(widget, QEvent::MouseButtonDblClick, position, Qt::LeftButton);
  SendMouse(widget, QEvent::MouseButtonRelease, position, Qt::NoButton);
}

QMenu* ChooseFromContextMenu(QWidget* widget, QAction* item) {
  const QPoint position = widget->rect().center();
  QTest::mouseMove(widget, position);
  QContextMenuEvent event(QContextMenuEvent::Mouse, position, widget->mapToGlobal(position));
  // sendEvent returns only when the handler does, so the menu has to be shown without blocking;
  // one run with exec() would hold the test here.
  QApplication::sendEvent(widget, &event);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  if (!menu) return nullptr;
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
  return menu;
}

void ProcessEventsAndDeletes() {
  // processEvents alone can leave objects waiting after deleteLater, so their deletion is sent
  // explicitly first.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

bool WaitUntil(const std::function<bool()>& condition) {
  return QTest::qWaitFor(condition, WaitLimitMilliseconds);
}

bool WaitForSignal(QSignalSpy& spy) {
  // wait() looks only for a further emission, so a signal that has already come must be checked
  // first.
  return spy.count() > 0 || spy.wait(WaitLimitMilliseconds);
}
