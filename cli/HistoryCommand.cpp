// visaro-cli history: the sessions and branches of the program's recorded
// generations, and the images of one generation drawn into a folder.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Noise.h"
#include "uCliCommands.h"
#include "uCliSignals.h"
#include "uHistoryArguments.h"
#include "uHistoryDatabase.h"
#include "uImageFiles.h"
#include "uImageProgram.h"
#include "uPatternRenderer.h"
#include "uPictureGenes.h"

namespace {

constexpr const char* HistoryHelp =
    "Usage: visaro-cli history list [--history FILE]\n"
    "       visaro-cli history render (--generation N [--session S] | --node ID) -o DIR\n"
    "                                 [--history FILE] [--size WxH] [--no-genes]\n"
    "\n"
    "The generations the program recorded: every grid a restart or \"New Generation\"\n"
    "made, in sessions, with their branches.\n"
    "\n"
    "  list               each session: its number, when it started, its generations and\n"
    "                     branches, and its last generation; then one line per generation\n"
    "                     (ID, the generation it was bred from, generation number, clicks)\n"
    "  render             writes the images of one generation as DIR/image-01.png and on,\n"
    "                     in grid order, with the options they were bred with; each\n"
    "                     carries its genes and its place in the history\n"
    "  --history FILE     the history file (default: history.sqlite in the program's data\n"
    "                     folder, $XDG_DATA_HOME/Visaro or ~/.local/share/Visaro)\n"
    "  --generation N     the generation numbered N, as the History window and list show\n"
    "                     it; where branches or sessions hold several, the one recorded\n"
    "                     last (the others are named)\n"
    "  --session S        only generation N of session S\n"
    "  --node ID          the generation whose ID list shows\n"
    "  -o DIR             the folder to write into; made when missing\n"
    "  --size WxH         picture size in pixels, each from 1 to 4000 (default 420x256)\n"
    "  --no-genes         write the pixels only, without the genes\n";

// The help text states this limit too, so both change together.
constexpr int MaxSide = 4000;

// Marks mistakes on the command line. RunHistory catches this type alone, prints one line and
// returns ExitUsage, while the plain runtime_errors thrown during rendering pass through to its
// caller.
class EUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Filled by ParseRequest. For list, HistoryFile is all that matters besides Action. For render,
// exactly one of Generation and Node is set, Output is not empty, and Session is set only together
// with Generation.
struct THistoryRequest {
  std::string Action;
  std::string HistoryFile = DefaultHistoryFile();
  std::optional<int> Generation;
  std::optional<std::int64_t> Session;
  std::optional<std::int64_t> Node;
  std::string Output;
  int Width = 2 * 210;
  int Height = 2 * 128;
  bool Genes = true;
};

// Accepts a text only if the conversion uses it up to its last character. "12a" converts to 12
// with 2 of 3 characters used and is refused. An empty text or a number too large for long long
// makes stoll throw, which leaves used at 0 and gives the same message.
long long NumberIn(const std::string& text, long long low, long long high,
                   const std::string& option) {
  std::size_t used = 0;
  long long value = 0;
  try {
    value = std::stoll(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != text.size() || value < low || value > high)
    throw EUsageError(option + " needs a whole number from " + std::to_string(low) + " to " +
                      std::to_string(high) + ", not '" + text + "'");
  return value;
}

// The action comes first and decides which options are known: for list, everything but --history
// ends in the unknown option error. The checks after the loop therefore concern render alone.
THistoryRequest ParseRequest(const std::vector<std::string>& arguments) {
  THistoryRequest request;
  if (arguments.empty()) throw EUsageError("give list or render");
  request.Action = arguments[0];
  if (request.Action != "list" && request.Action != "render")
    throw EUsageError("unknown action '" + request.Action + "'");
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& option = arguments[i];
    // Moves i on to the argument after the option and returns it, whatever it looks like, so the
    // loop does not read it again as an option. The reference option still names the option
    // itself, for the message when the list ends too early.
    auto value = [&]() -> std::string {
      if (++i == arguments.size()) throw EUsageError(option + " needs a value");
      return arguments[i];
    };
    if (option == "--history") {
      request.HistoryFile = value();
    } else if (option == "--generation" && request.Action == "render") {
      request.Generation = static_cast<int>(NumberIn(value(), 0, INT32_MAX, option));
    } else if (option == "--session" && request.Action == "render") {
      request.Session = NumberIn(value(), 1, INT64_MAX, option);
    } else if (option == "--node" && request.Action == "render") {
      request.Node = NumberIn(value(), 1, INT64_MAX, option);
    } else if (option == "--no-genes" && request.Action == "render") {
      request.Genes = false;
    } else if ((option == "-o" || option == "--output") && request.Action == "render") {
      request.Output = value();
    } else if (option == "--size" && request.Action == "render") {
      const std::string size = value();
      const std::size_t separator = size.find_first_of("xX");
      if (separator == std::string::npos)
        throw EUsageError("--size needs WIDTHxHEIGHT, not '" + size + "'");
      request.Width = static_cast<int>(NumberIn(size.substr(0, separator), 1, MaxSide, option));
      request.Height = static_cast<int>(NumberIn(size.substr(separator + 1), 1, MaxSide, option));
    } else {
      throw EUsageError("unknown option '" + option + "'");
    }
  }
  if (request.Action != "render") return request;
  // The two has_value results are equal when both options were given or neither was, so this lets
  // exactly one of them through.
  if (request.Generation.has_value() == request.Node.has_value() || request.Output.empty())
    throw EUsageError("render needs --generation N or --node ID, and -o DIR");
  if (request.Session && !request.Generation) throw EUsageError("--session goes with --generation");
  return request;
}

int ListHistory(const THistoryDatabase& database) {
  for (const THistorySession& session : database.Sessions()) {
    std::printf(
        "Session %lld, started %s: %d generation%s, %d branch%s, last generation %d (ID %lld)\n",
        static_cast<long long>(session.Id), PrintableText(session.Started).c_str(),
        session.Generations, session.Generations == 1 ? "" : "s", session.Branches,
        session.Branches == 1 ? "" : "es", session.LastGenerationNumber,
        static_cast<long long>(session.LastGenerationId));
    for (const THistoryGeneration& generation : database.Generations(session.Id)) {
      // A Parent of 0 means the generation was bred from no other; a parent with ID 17 gives "from
      // 17". LineageOf copies the same 0 into the lineage that goes into the genes.
      const std::string parent =
          generation.Parent == 0 ? "restart" : "from " + std::to_string(generation.Parent);
      std::printf("  ID %-6lld %-12s generation %-5d clicks %-3d %s\n",
                  static_cast<long long>(generation.Id), parent.c_str(), generation.Number,
                  generation.Clicks, PrintableText(generation.Recorded).c_str());
    }
  }
  return 0;
}

// Where the generation sits in the history, for its images' genes.
THistoryLineage LineageOf(const THistoryDatabase& database, std::int64_t id,
                          const TRecordedGeneration& grid) {
  // Session and Parent come not from the loaded grid but from the listing, by going through each
  // session for the matching ID. If none matches, they keep the values THistoryLineage starts
  // with.
  THistoryLineage lineage;
  lineage.Generation = id;
  lineage.Number = grid.GenerationNumber;
  for (const THistorySession& session : database.Sessions())
    for (const THistoryGeneration& generation : database.Generations(session.Id))
      if (generation.Id == id) {
        lineage.Session = generation.Session;
        lineage.Parent = generation.Parent;
      }
  return lineage;
}

// The folder to write into, made when missing.
void MakeOutputFolder(const std::string& folder) {
  // Calls that take an error_code report failures through it instead of throwing. What the file
  // test leaves in it does not matter, as create_directories sets it anew, to no error when the
  // folder is there already.
  std::error_code error;
  if (std::filesystem::exists(folder, error) && !std::filesystem::is_directory(folder, error))
    throw std::runtime_error("'" + folder + "' is a file, not a folder to write the images into");
  std::filesystem::create_directories(folder, error);
  if (error)
    throw std::runtime_error("cannot make the folder '" + folder + "': " + error.message());
}

// Finds the ID, loads the grid and only then makes the folder, so an ID that fails to load leaves
// no new folder behind. The images are drawn and saved one at a time, so a run that stops midway
// keeps those already saved.
int RenderGeneration(const THistoryDatabase& database, const THistoryRequest& request) {
  const std::int64_t node = request.Node
                                ? *request.Node
                                : GenerationNode(database, *request.Generation, request.Session,
                                                 "visaro-cli history", "renders");
  TRecordedGeneration grid;
  try {
    grid = database.LoadGeneration(node);
  } catch (const EListError&) {
    // An ID the user typed may not exist, which gets a message of its own. An ID from
    // GenerationNode was just read from this database, so a failure to load it is passed on
    // unchanged.
    if (!request.Node) throw;
    throw std::runtime_error("there is no generation with the ID " + std::to_string(node) + " in " +
                             database.FileName());
  }
  MakeOutputFolder(request.Output);
  // Set once the folder exists, since the text refers to it. This command registers no
  // TInterruptRequest, so the first Ctrl-C already goes to StopAt, which abandons saves in
  // progress and prints this line.
  SetStopLine("visaro-cli history: stopped; the images written so far are in " +
              PrintableText(request.Output));
  const TNoise noise(ImageNoiseSeed);
  TNEATPopulation population(nullptr);
  population.ActivationIterations = ImageActivationIterations;
  TPictureLineage lineage;
  lineage.History = LineageOf(database, node, grid);
  TPictureOptions options;
  // The options that draw the picture also go into its genes, so the two agree.
  options.Render = grid.RenderOptions;
  int image = 0;
  for (const auto& genotype : grid.Genotypes.Unpack(&population)) {
    TPixelBuffer bitmap(request.Width, request.Height);
    bitmap.Clear(Color32(0, 0, 0));
    RenderGenotype(*genotype, bitmap, 1, noise, grid.RenderOptions);
    char name[32];
    // The first file is image-01.png; two digits are the least, so a hundredth would be
    // image-100.png. Even the longest int fits the buffer: 6 + 11 + 4 characters and the closing
    // zero make 22.
    std::snprintf(name, sizeof name, "image-%02d.png", ++image);
    // The rest of the lineage is the same for the whole grid. The image number changes and has to
    // be set before NetworkXml puts the lineage into the genes.
    lineage.History->Image = image;
    SaveImage(bitmap, (std::filesystem::path(request.Output) / name).string(),
              request.Genes ? NetworkXml(*genotype, options, lineage) : std::string());
  }
  std::printf("%d images of generation %d (ID %lld) written to %s\n", image, grid.GenerationNumber,
              static_cast<long long>(node), PrintableText(request.Output).c_str());
  return 0;
}

int RunHistory(const std::vector<std::string>& arguments) {
  // Looks through all arguments before parsing, so --help works even without a valid action.
  for (const std::string& argument : arguments) {
    if (argument == "--help" || argument == "-h") {
      std::fputs(HistoryHelp, stdout);
      return 0;
    }
  }
  THistoryRequest request;
  try {
    request = ParseRequest(arguments);
  } catch (const EUsageError& error) {
    std::fprintf(stderr, "visaro-cli history: %s (visaro-cli history --help shows the options)\n",
                 PrintableText(error.what()).c_str());
    return ExitUsage;
  }
  RegisterAllTransferFunctions();
  // Opened read-only, and after parsing, so a usage mistake is reported before the history is
  // opened.
  const THistoryDatabase database(request.HistoryFile, THistoryDatabase::TReadOnly{});
  // ParseRequest lets just two actions through, so what is not list is render.
  return request.Action == "list" ? ListHistory(database) : RenderGeneration(database, request);
}

const TCliCommandRegistration HistoryRegistration(
    "history", "list the recorded generations, or render one generation's images", RunHistory);

}  // namespace
