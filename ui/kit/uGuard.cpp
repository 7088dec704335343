#include "uGuard.h"

#include <QMessageBox>
#include <exception>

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
}  // namespace

void ShowErrorMessage(const QString& message) {
  RestoreCursor();
  // A timer that keeps failing must not stack boxes on the screen.
  if (MessageBoxOpen) return;
  MessageBoxOpen = true;
  QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), message, QMessageBox::Ok,
                  QApplication::activeWindow());
  box.setObjectName("ErrorMessageBox");
  box.exec();
  MessageBoxOpen = false;
}

void ShowCurrentException() {
  try {
    throw;
  } catch (const EAbort&) {
    RestoreCursor();
  } catch (const std::exception& error) {
    ShowErrorMessage(QString::fromUtf8(error.what()));
  } catch (...) {
    ShowErrorMessage(QStringLiteral("Unknown error"));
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
