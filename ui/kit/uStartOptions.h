// The program's command line (--favorites FILE, --help, --version) and what
// it decides at start-up: the favourites file and the window icon.
#pragma once

#include <QString>
#include <string>

class QApplication;

// Answers --help and --version on the terminal and ends the process. Runs
// before the windowing system starts, so that both work without a display;
// every other argument is left for the application and ReadStartOptions.
void AnswerHelpAndVersion(int argc, char** argv);

struct TStartOptions {
  // The --favorites value, empty when not given.
  QString FavoritesFile;
};

// The options of the application's command line, after the windowing
// system took its own. A bad command line is reported on the terminal and
// ends the process.
TStartOptions ReadStartOptions(const QApplication& application);

// Chooses the favourites file by the start-up rule (uFavoritesLocation.h)
// from this process's folders, makes it the file every favourites window
// opens and returns it.
std::string UseStartFavoritesFile(const TStartOptions& options);

// The program's icon (the PNG renderings of data/icons in the resource
// "visaro_icons") on every window.
void SetProgramIcon(QApplication& application);
