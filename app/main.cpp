// The program: its command line, Qt, the main window (whose creation runs
// the start-up), and the event loop until the main window closes.
#include <cstdlib>
#include <memory>

#include <QStandardPaths>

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
  // The window renders while it is built; a failure there ends the program
  // with its message, not with std::terminate.
  std::unique_ptr<TfrmVisaro> mainWindow;
  if (!StartUpGuarded([&] { mainWindow = std::make_unique<TfrmVisaro>(); })) return EXIT_FAILURE;
  // Every generation is kept in the data folder, never in the current one.
  Guarded([&] {
    mainWindow->StartHistory(
        QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation).toStdString() + "/history.sqlite");
  });
  // Other windows (the fitness monitor) must not keep the program running.
  QObject::connect(mainWindow.get(), &TfrmVisaro::closed, &application, &QCoreApplication::quit,
                   Qt::QueuedConnection);
  return application.exec();
}
