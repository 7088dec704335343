#include "uGuard.h"

#include <QMessageBox>
#include <exception>
#include <iostream>

#include "uNEATMisc.h"

namespace {
bool MessageBoxOpen = false;
int BusyCursorDepth = 0;

void RestoreCursor() {
  while (BusyCursorDepth > 0) {
    QApplication::restoreOverrideCursor();
    --BusyCursorDepth;
  }
}

void ShowMessageBox(QMessageBox::Icon icon, const QString& message) {
  RestoreCursor();
  // A timer that keeps failing must not stack boxes on the screen.
  if (MessageBoxOpen) return;
  MessageBoxOpen = true;
  QMessageBox box(icon, QApplication::applicationDisplayName(), message, QMessageBox::Ok,
                  QApplication::activeWindow());
  box.setObjectName("ErrorMessageBox");
  box.exec();
  MessageBoxOpen = false;
}
}  // namespace

void ShowErrorMessage(const QString& message) { ShowMessageBox(QMessageBox::Critical, message); }

QString CurrentExceptionText() {
  try {
    throw;
  } catch (const EUserSlip& slip) {
    return QString::fromStdString(slip.Message());
  } catch (const std::exception& error) {
    return QString::fromUtf8(error.what());
  } catch (...) {
    return QStringLiteral("Unknown error");
  }
}

void ShowCurrentException() {
  try {
    throw;
  } catch (const EAbort&) {
    RestoreCursor();
  } catch (const EUserSlip& slip) {
    // The unit name only helps to find a fault in the program.
    ShowMessageBox(QMessageBox::Information, QString::fromStdString(slip.Message()));
  } catch (const std::exception& error) {
    ShowErrorMessage(QString::fromUtf8(error.what()));
  } catch (...) {
    ShowErrorMessage(QStringLiteral("Unknown error"));
  }
}

bool StartUpGuarded(const std::function<void()>& startUp) {
  try {
    startUp();
    return true;
  } catch (...) {
    // Nothing may be on the screen yet, and the box may never be seen (the
    // program was started from a script): the terminal hears of it too.
    std::cerr << "Visaro could not start: " << CurrentExceptionText().toStdString() << std::endl;
    ShowCurrentException();
    return false;
  }
}

bool Guarded(const std::function<void()>& action) {
  try {
    action();
    return true;
  } catch (...) {
    ShowCurrentException();
    return false;
  }
}

TBusyCursor::TBusyCursor() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  ++BusyCursorDepth;
}

TBusyCursor::~TBusyCursor() {
  // An error box may already have restored the cursor.
  if (BusyCursorDepth > 0) {
    QApplication::restoreOverrideCursor();
    --BusyCursorDepth;
  }
}

TVisaroApplication::TVisaroApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TVisaroApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ShowCurrentException();
    return false;
  }
}
