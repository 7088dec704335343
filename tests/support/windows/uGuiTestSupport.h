// Driving the program's windows from tests: modal dialogs answered from a
// timer, double-clicks as the window system sends them, pop-up menus.
//
// The one way to answer a modal dialog in a window test:
//   AnswerModal<QFileDialog>([&](QFileDialog& dialog) {
//     dialog.setDirectory(folder);
//     TypeFileName(dialog, "image.png");
//   });
//   TErrorBoxes boxes;  // every message box: recorded, then OK
//   TDialogScript script;  // or: a scripted answer for each dialog in turn
//   script.Press(QMessageBox::Yes).Type("Clouds");
//   Window->SaveImage1->trigger();
// Call AnswerModal before the action that opens the dialog; inside an
// answer, call it again for a dialog the answer opens (an overwrite
// question).
#pragma once

#include <QMessageBox>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <cstddef>
#include <functional>
#include <vector>

#include "uWaitLimit.h"

class QAction;
class QDialog;
class QFileDialog;
class QMenu;
class QSignalSpy;
class QWidget;

// Calls Answer with the next modal dialog of type T once it shows (polling
// from a timer, so that it runs inside the dialog's own event loop). Answer
// returns whether it took the dialog. The returned timer stops polling when
// deleted; left alone, it gives up once the wait limit has passed or its
// test has ended (StopModalAnswers), so that a dialog that never came cannot
// be answered in place of a later one.
QTimer* WhenModalShown(std::function<bool(QWidget&)> answer);

// Stops every poller of WhenModalShown still waiting; the window tests' main
// calls it at the end of each test.
void StopModalAnswers();

template <class T>
QTimer* AnswerModal(std::function<void(T&)> answer) {
  return WhenModalShown([answer](QWidget& widget) {
    auto* dialog = qobject_cast<T*>(&widget);
    if (!dialog) return false;
    answer(*dialog);
    return true;
  });
}

// Types Name over the text of the file dialog's name field, key by key as
// the user does, and presses Enter; an empty Name clears the field. The
// dialog's own rules apply: a pattern filters, an existing file is asked
// about. Typing matters: selectFile leaves the field alone once it has the
// focus, which the dialog gives it as soon as its window is active.
void TypeFileName(QFileDialog& dialog, const QString& name);

// Answers the next file dialog: in Folder, with Name set in its name field
// at once, accepted. For tests about what is written rather than how the
// name is typed (TypeFileName).
void AnswerFileDialog(const QString& folder, const QString& name);

// Answers every message box shown during its lifetime, in any modal loop,
// with OK (Escape for a box without one), and records what each said.
class TErrorBoxes {
 public:
  TErrorBoxes();
  TErrorBoxes(const TErrorBoxes&) = delete;
  TErrorBoxes& operator=(const TErrorBoxes&) = delete;

  // In the order the boxes showed.
  QStringList Texts;
  std::vector<QMessageBox::Icon> Icons;
  // The most boxes seen on screen together.
  int MostOpenAtOnce = 0;

  // Message boxes visible now.
  static int OpenBoxes();

 private:
  // A timer runs inside the event loop of whatever box is open, so it also
  // sees boxes opened from inside another modal loop.
  QTimer FPoller;
  void Poll();
};

// Answers the modal dialogs that open while it lives, one after the other in
// the order of the steps, and records each one: a message box by its text,
// an input box as "caption|prompt|value", any other dialog by its class.
// Dialogs of the classes named in LeaveAlone (the windows a test drives
// itself) are not touched. A dialog beyond the steps, or other than the next
// step wants, is recorded as "unexpected: ..." and closed with Escape, so
// that the test fails instead of hanging.
class TDialogScript {
 public:
  explicit TDialogScript(QStringList leaveAlone = {});
  ~TDialogScript();
  TDialogScript(const TDialogScript&) = delete;
  TDialogScript& operator=(const TDialogScript&) = delete;

  // The next message box: press Button.
  TDialogScript& Press(QMessageBox::StandardButton button);
  // The next input box: replace its text with Text and press OK.
  TDialogScript& Type(const QString& text);
  // The next input box: cancel it.
  TDialogScript& CancelInput();
  // The next file dialog: go to FileName's folder, type its name (TypeFileName).
  TDialogScript& ChooseFile(const QString& fileName);
  // The next dialog of that class: close it as Escape does.
  TDialogScript& Dismiss(const char* className);

  QStringList Seen;

 private:
  struct TStep {
    std::function<bool(QWidget&)> Wants;
    std::function<void(QWidget&)> Answer;
  };
  std::vector<TStep> FSteps;
  std::size_t FNextStep = 0;
  QStringList FLeaveAlone;
  QPointer<QTimer> FPoller;

  TDialogScript& Then(std::function<bool(QWidget&)> wants, std::function<void(QWidget&)> answer);
  void Poll();
};

// Press, release, double-click, release: what a quick double-click sends.
void DoubleClick(QWidget* widget, QPoint position = {});

// Opens the widget's context menu as a right click does and chooses Item.
// Returns the menu that showed, or null when none did.
QMenu* ChooseFromContextMenu(QWidget* widget, QAction* item);

// Runs pending events, deferred deletes included.
void ProcessEventsAndDeletes();

// Runs events until Condition holds, however long the machine takes; false
// only when it still does not hold after the wait limit (uWaitLimit.h).
bool WaitUntil(const std::function<bool()>& condition);

// Runs events until Spy has caught a signal (one caught before counts).
bool WaitForSignal(QSignalSpy& spy);
