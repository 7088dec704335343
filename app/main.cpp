// The program: its command line, Qt, the main window (whose creation runs
// the start-up), and the event loop until the main window closes.
#include "fVisaro.h"
#include "uGuard.h"
#include "uStartOptions.h"

int main(int argc, char** argv) {
  // Named for its message boxes; a display name would be appended to every caption.
  QCoreApplication::setApplicationName("Visaro");
  QCoreApplication::setApplicationVersion(VISARO_VERSION);
  AnswerHelpAndVersion(argc, argv);
  TVisaroApplication application(argc, argv);
  UseStartFavoritesFile(ReadStartOptions(application));
  SetProgramIcon(application);
  TfrmVisaro mainWindow;
  // Other windows (the fitness monitor) must not keep the program running.
  QObject::connect(&mainWindow, &TfrmVisaro::closed, &application, &QCoreApplication::quit, Qt::QueuedConnection);
  return application.exec();
}
