#include "uStartOptions.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QStandardPaths>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "uFavoritesLocation.h"
#include "uFavoritesStore.h"

namespace {

constexpr const char* FavoritesOptionName = "favorites";

// Also the DESCRIPTION of the manual page, which is made from --help.
constexpr const char* Description =
    "Interactive evolution of abstract images. Every image of the grid is drawn by\n"
    "a small neural network; click the images you like and press New Generation to\n"
    "breed the next generation from them (NEAT: NeuroEvolution of Augmenting\n"
    "Topologies). Zoom and save an image as JPEG, PNG or BMP, edit a network's\n"
    "weights in God Mode, and keep favourite networks in named collections.\n"
    "\n"
    "The favourites are kept in the file Images.xml. When the current folder holds\n"
    "one, that file is used. Otherwise, when the current folder is the home folder\n"
    "or cannot be written (as when the program is started from a desktop menu),\n"
    "Images.xml in the user's data folder is used ($XDG_DATA_HOME/Visaro, by\n"
    "default ~/.local/share/Visaro); from any other folder, a new Images.xml is\n"
    "made in the current folder. --favorites names another file.";

void DescribeOptions(QCommandLineParser& parser) {
  parser.setApplicationDescription(Description);
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addOption({FavoritesOptionName,
                    "Keep the favourites in FILE instead of Images.xml (a relative name is taken "
                    "from the current folder).",
                    "FILE"});
}

// Qt's help names the program by the first argument; the plain name reads
// better in a terminal and in the manual page than the path it was run by.
std::vector<QByteArray> ArgumentsWithPlainName(int argc, char** argv) {
  std::vector<QByteArray> arguments(argv, argv + argc);
  if (!arguments.empty())
    arguments[0] = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName().toLocal8Bit();
  return arguments;
}

}  // namespace

void AnswerHelpAndVersion(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  QCommandLineParser parser;
  DescribeOptions(parser);
  // Unknown options may be the windowing system's; they are judged later.
  parser.parse(arguments);
  if (parser.isSet("version")) {
    // As visaro-cli answers, and as the manual page names the program.
    std::printf("%s %s\n", qPrintable(QCoreApplication::applicationName().toLower()),
                qPrintable(QCoreApplication::applicationVersion()));
    std::exit(0);
  }
  if (!parser.isSet("help") && !parser.isSet("help-all")) return;
  std::vector<QByteArray> plainArguments = ArgumentsWithPlainName(argc, argv);
  std::vector<char*> pointers;
  for (QByteArray& argument : plainArguments) pointers.push_back(argument.data());
  int count = static_cast<int>(pointers.size());
  // Qt's answers need an application; this one opens no display.
  QCoreApplication application(count, pointers.data());
  parser.process(application);
}

TStartOptions ReadStartOptions(const QApplication& application) {
  QCommandLineParser parser;
  DescribeOptions(parser);
  parser.process(application);
  if (!parser.positionalArguments().isEmpty()) {
    std::fprintf(stderr, "%s: unexpected argument '%s' (--help shows the options)\n",
                 qPrintable(QCoreApplication::applicationName().toLower()),
                 qPrintable(parser.positionalArguments().first()));
    std::exit(1);
  }
  return {parser.value(FavoritesOptionName)};
}

std::string UseStartFavoritesFile(const TStartOptions& options) {
  // The rule visaro-cli follows too.
  const TFavoritesPlaces places = PlacesOfThisProcess(
      QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation).toStdString(),
      options.FavoritesFile.toStdString());
  const std::string file = ChooseFavoritesFile(places);
  // The data folder may not exist yet; the first save needs it.
  const QString folder = QFileInfo(QString::fromStdString(file)).absolutePath();
  if (!places.DataFolder.empty() &&
      folder == QDir::cleanPath(QString::fromStdString(places.DataFolder)))
    QDir().mkpath(folder);
  UseFavoritesStore(file);
  return file;
}

void SetProgramIcon(QApplication& application) {
  QIcon icon;
  for (int size : {16, 32, 48, 64, 128, 256})
    icon.addFile(QString(":/icons/%1x%1/org.visaro.Visaro.png").arg(size), QSize(size, size));
  application.setWindowIcon(icon);
  // Lets a Wayland compositor match the windows to the desktop entry and its icon.
  QGuiApplication::setDesktopFileName("org.visaro.Visaro");
}
