// visaro-cli gallery: a folder of web pages that shows favourites or a
// branch of the history, to open from the disk or put on any web host.
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "uCliCommands.h"
#include "uCliSignals.h"
#include "uFavoritesStore.h"
#include "uGallery.h"
#include "uHistoryArguments.h"
#include "uHistoryDatabase.h"
#include "uRenderArguments.h"
#include "uTransferFunctionClasses.h"

namespace {

// RunGallery prints this text, ProgramStoreHelp and GalleryHelpEnd with nothing between them. So
// this part stops after an open parenthesis and the last part starts with the closing one; an edit
// to either end has to keep the joined sentence whole.
constexpr const char* GalleryHelpStart =
    "Usage: visaro-cli gallery -o FOLDER [--store FILE] [--collection NAME]\n"
    "       visaro-cli gallery -o FOLDER --history [FILE]\n"
    "                          [--generation N [--session S] | --node ID]\n"
    "                          [--size WxH] [--force] [--progress | --no-progress]\n"
    "                          [--no-genes]\n"
    "\n"
    "Writes a gallery: a folder of web pages with an index of thumbnails and a page\n"
    "per image (the picture as a PNG file with its genes, its network, its options).\n"
    "From the history it shows the branch that leads to one generation, every image\n"
    "of every grid on it, with the images each was bred from and into and a lineage\n"
    "page.\n"
    "Open FOLDER/index.html in a browser, or put the folder on any web host.\n"
    "\n"
    "  -o FOLDER          the folder to write; made when missing\n"
    "  --store FILE       the favourites store (default: ";

// The help after the store's default.
constexpr const char* GalleryHelpEnd =
    ")\n"
    "  --collection NAME  only the first collection of that name (default: all)\n"
    "  --history [FILE]   a branch of the history instead (default file: history.sqlite\n"
    "                     in the program's data folder, $XDG_DATA_HOME/Visaro or\n"
    "                     ~/.local/share/Visaro)\n"
    "  --generation N     the branch to the generation numbered N, as the History\n"
    "                     window shows it; where branches or sessions hold several, the\n"
    "                     one recorded last. Without it (and --node): the branch to the\n"
    "                     generation the program offers to continue, the newest one\n"
    "                     you worked on\n"
    "  --session S        only generation N of session S\n"
    "  --node ID          the branch to the generation whose ID history list shows\n"
    "  --size WxH         the pictures' size in pixels, each from 16 to 4000\n"
    "                     (default 840x512); thumbnails are 210x128\n"
    "  --force            write into a folder that is not empty: only the files an\n"
    "                     earlier gallery wrote there are replaced or removed, and\n"
    "                     nothing is written while another file is in the way\n"
    "  --progress, --no-progress  show the progress on standard error or not\n"
    "                     (default: shown when standard error is a terminal)\n"
    "  --no-genes         write the pictures' pixels only, without their genes\n";

// ParseSize hands both limits to IntegerIn for each side of a picture. The help text spells out 16
// and 4000 as well, so a change here needs one there.
constexpr int MinPictureSide = 16;
constexpr int MaxPictureSide = 4000;

// Filled by ParseRequest. The optional fields tell an option that was not given from one given
// with a value such as 0. An empty Output or StoreFile counts as not given. A HistoryFile that is
// set makes RunGallery choose BranchGallery; otherwise it chooses CollectionsGallery.
struct TGalleryRequest {
  std::string Output;
  std::string StoreFile;
  std::optional<std::string> Collection;
  std::optional<std::string> HistoryFile;
  std::optional<int> Generation;
  std::optional<std::int64_t> Session;
  std::optional<std::int64_t> Node;
  TGallerySettings Settings;
  bool Force = false;
  std::optional<bool> Progress;
};

// Splits at the first x or X: "840x512" has it at index 3, so the width comes from "840" and the
// height from "512". A text without a separator is refused here; each part, even an empty one, is
// left for IntegerIn to judge.
void ParseSize(const std::string& text, TGallerySettings& settings) {
  const std::size_t separator = text.find_first_of("xX");
  if (separator == std::string::npos)
    throw EUsageError("--size needs WIDTHxHEIGHT, not '" + text + "'");
  settings.PictureWidth =
      IntegerIn(text.substr(0, separator), MinPictureSide, MaxPictureSide, "--size");
  settings.PictureHeight =
      IntegerIn(text.substr(separator + 1), MinPictureSide, MaxPictureSide, "--size");
}

std::int64_t IdOf(const std::string& text, const std::string& option) {
  return IntegerIn(text, 1, INT32_MAX, option);
}

// Reads the options in one pass and checks afterwards how they go together, so their order does
// not matter to those checks. When an option with a value is repeated, the last one holds. The
// result has an Output, and a HistoryFile whenever a generation or node was named.
TGalleryRequest ParseRequest(const std::vector<std::string>& arguments) {
  TGalleryRequest request;
  TArgumentReader reader(arguments);
  while (reader.Next()) {
    const std::string& option = reader.Option();
    if (option == "-o" || option == "--output") {
      request.Output = reader.Value();
    } else if (option == "--store") {
      request.StoreFile = reader.Value();
    } else if (option == "--collection") {
      request.Collection = reader.Value();
    } else if (option == "--history") {
      request.HistoryFile = reader.OptionalValue().value_or(DefaultHistoryFile());
    } else if (option == "--generation") {
      request.Generation = IntegerIn(reader.Value(), 0, INT32_MAX, option);
    } else if (option == "--session") {
      request.Session = IdOf(reader.Value(), option);
    } else if (option == "--node") {
      request.Node = IdOf(reader.Value(), option);
    } else if (option == "--size") {
      ParseSize(reader.Value(), request.Settings);
    } else if (option == "--force") {
      reader.NoValue();
      request.Force = true;
    } else if (option == "--progress" || option == "--no-progress") {
      reader.NoValue();
      request.Progress = option == "--progress";
    } else if (option == "--no-genes") {
      reader.NoValue();
      request.Settings.Genes = false;
    } else {
      throw EUsageError("unknown option '" + reader.Argument() + "'");
    }
  }
  if (request.Output.empty()) throw EUsageError("-o FOLDER names the folder to write");
  // Tests whether the options were given, not their values, so --generation 0 counts.
  const bool branch = request.Generation || request.Session || request.Node;
  // Has to come before the next check: --node 5 with --store FILE gets the default history file
  // here and is then refused as a mix of both sources.
  if (branch && !request.HistoryFile) request.HistoryFile = DefaultHistoryFile();
  if (request.HistoryFile && (request.Collection || !request.StoreFile.empty()))
    throw EUsageError("give either --history or --store and --collection, not both");
  if (request.Generation && request.Node)
    throw EUsageError("give --generation or --node, not both");
  if (request.Session && !request.Generation) throw EUsageError("--session goes with --generation");
  return request;
}

// The file has to exist before a TFavoritesStore is made for it, and a standard exception from
// Open becomes an EGalleryError that names the store as the cause. RunGallery does not catch that
// type, so it goes on to the caller.
TGallery CollectionsGallery(const TGalleryRequest& request) {
  const std::string path = request.StoreFile.empty() ? ProgramStorePath() : request.StoreFile;
  if (!std::filesystem::exists(path)) throw EGalleryError(path + ": the store file does not exist");
  TFavoritesStore store(path);
  try {
    store.Open();
  } catch (const std::exception& error) {
    throw EGalleryError("the store does not read: " + std::string(error.what()));
  }
  return GalleryOfCollections(store, request.Collection);
}

// Needs HistoryFile to be set, as it is dereferenced without a test. A node ID is taken as given,
// a generation number goes through GenerationNode to become one, and with neither
// NewestWorkedOnGeneration decides.
TGallery BranchGallery(const TGalleryRequest& request) {
  const std::string& path = *request.HistoryFile;
  if (!std::filesystem::exists(path))
    throw EGalleryError(path + ": the history file does not exist");
  const THistoryDatabase database(path, THistoryDatabase::TReadOnly{});
  std::int64_t node = 0;
  if (request.Node)
    node = *request.Node;
  else if (request.Generation)
    node = GenerationNode(database, *request.Generation, request.Session, "visaro-cli gallery",
                          "shows");
  else
    node = NewestWorkedOnGeneration(database);
  return GalleryOfBranch(database, node);
}

// "Writing the gallery: 42 of 1000 images" on one line of standard error.
void ShowProgress(int done, int total) {
  // The carriage return goes back to the start of the line and the escape sequence wipes it, so a
  // new count replaces the old one. The line break comes with the last image; after an earlier
  // cancel RunGallery writes it.
  std::fprintf(stderr, "\r\x1b[KWriting the gallery: %d of %d images", done, total);
  if (done == total) std::fputc('\n', stderr);
  std::fflush(stderr);
}

// Three files of an earlier gallery and two others give "5 files, 3 of them an earlier gallery's";
// with no earlier ones the second half is dropped.
std::string FolderContents(const TGalleryFolderCheck& check) {
  const int files = check.EarlierGalleryFiles + check.OtherFiles;
  std::string contents = std::to_string(files) + (files == 1 ? " file" : " files");
  if (check.EarlierGalleryFiles > 0)
    contents += ", " + std::to_string(check.EarlierGalleryFiles) + " of them an earlier gallery's";
  return contents;
}

int RunGallery(const std::vector<std::string>& arguments) {
  // Help is looked for in the whole list first, so it is printed even when other arguments are
  // wrong.
  for (const std::string& argument : arguments) {
    if (argument == "--help" || argument == "-h") {
      std::printf("%s%s%s", GalleryHelpStart, ProgramStoreHelp, GalleryHelpEnd);
      return 0;
    }
  }
  TGalleryRequest request;
  try {
    request = ParseRequest(arguments);
  } catch (const EUsageError& error) {
    std::fprintf(stderr, "visaro-cli gallery: %s (visaro-cli gallery --help shows the options)\n",
                 PrintableText(error.what()).c_str());
    return ExitUsage;
  }

  RegisterAllTransferFunctions();
  TGallery gallery = request.HistoryFile ? BranchGallery(request) : CollectionsGallery(request);
  for (const std::string& skipped : gallery.Skipped)
    std::fprintf(stderr, "visaro-cli gallery: left out %s\n", PrintableText(skipped).c_str());

  const TGalleryFolderCheck check = CheckGalleryFolder(request.Output, gallery);
  // Without --force the run ends here when the folder holds files. If the check found a Problem,
  // this advice is not printed and control goes on to WriteGallery.
  if (check.Problem.empty() && !check.Empty && !request.Force) {
    std::fprintf(stderr,
                 "visaro-cli gallery: %s is not empty (%s); --force writes the gallery into it, "
                 "replacing only what an earlier gallery wrote there\n",
                 PrintableText(request.Output).c_str(), FolderContents(check).c_str());
    return 1;
  }
  // Stays empty unless progress is to be shown; the handler for a cancelled run tests it again to
  // know whether a progress line may need ending.
  TGalleryProgress progress;
  if (request.Progress.value_or(isatty(STDERR_FILENO) == 1)) progress = ShowProgress;
  const std::string stopped = "visaro-cli gallery: stopped; " + PrintableText(request.Output) +
                              " holds the images written so far, and the next gallery into it "
                              "replaces them";
  // From here on StopAt prints this text for SIGTERM, SIGHUP or a second SIGINT. It writes the
  // bytes as they are, which is why the folder name went through PrintableText above.
  SetStopLine(stopped);
  // The first Ctrl-C stops between two images, and every file is whole.
  std::atomic<bool> cancel = false;
  // The function runs on the thread that waits for signals, hence the atomic flag. It holds a
  // reference to cancel, so interrupt has to be declared after it: destruction runs in reverse and
  // withdraws the request first.
  const TInterruptRequest interrupt([&cancel] { cancel = true; });
  TGalleryWritten written;
  try {
    written =
        WriteGallery(gallery, request.Output, request.Settings, request.Force, progress, &cancel);
  } catch (const EGalleryCancelled&) {
    if (progress) std::fputc('\n', stderr);
    std::fprintf(stderr, "%s\n", stopped.c_str());
    // SIGINT is 2, so this is 130, the status shells report for a program ended by that signal.
    return 128 + SIGINT;
  }
  std::printf(
      "%d images written to %s; open %s in a browser\n", written.Images,
      PrintableText(request.Output).c_str(),
      PrintableText((std::filesystem::path(request.Output) / "index.html").string()).c_str());
  if (written.Removed > 0)
    std::printf("%d files of the earlier gallery there were removed\n", written.Removed);
  return 0;
}

// A constant at namespace scope: its constructor receives RunGallery at program start, and no code
// here calls that function directly.
const TCliCommandRegistration GalleryRegistration(
    "gallery", "write a web gallery of favourites or of a branch of the history", RunGallery);

}  // namespace
