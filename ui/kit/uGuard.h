// The boundary between the program's code and Qt's event loop: no exception
// may cross it. Every handler runs its work through Guarded.
#pragma once

#include <QApplication>
#include <functional>

class QWidget;

// Runs Action; an exception it raises is shown in a message box (one box at
// a time) and the busy cursor is restored. EAbort is swallowed silently; an
// EUserSlip shows its message alone, as information.
// Returns whether Action completed.
bool Guarded(const std::function<void()>& action);

// Shows the text of the exception being handled, as Guarded does. Call it
// only inside a catch block.
void ShowCurrentException();

// The text Guarded shows for the exception being handled. Call it only
// inside a catch block.
QString CurrentExceptionText();

// Runs the program's start-up. A failure is shown as Guarded shows it and
// written to standard error; returns whether StartUp completed, so that the
// program can end with a failure status instead of std::terminate.
bool StartUpGuarded(const std::function<void()>& startUp);

// Shows Message in an error box unless one is already open.
void ShowErrorMessage(const QString& message);

// The busy cursor for the lifetime of the object.
class TBusyCursor {
 public:
  TBusyCursor();
  ~TBusyCursor();
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;
};

// The last resort: an exception that reaches Qt's event dispatch is shown
// there instead of ending exec().
class TVisaroApplication : public QApplication {
 public:
  TVisaroApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};
