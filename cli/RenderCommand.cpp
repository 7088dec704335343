// visaro-cli render: draws one favourite, or a genotype file, into an image
// file with the renderer of the program's windows.
#include <strings.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Noise.h"
#include "uCliCommands.h"
#include "uFavoritesStore.h"
#include "uImageExport.h"
#include "uImageFiles.h"
#include "uImageProgram.h"
#include "uNEATToXML.h"
#include "uPatternRenderer.h"

namespace {

constexpr const char* RenderHelp =
    "Usage: visaro-cli render -o OUT\n"
    "         (--store FILE --collection NAME --entry NAME | --genotype FILE)\n"
    "         [--size WxH] [--step N] [--supersample K] [--quality Q] [--color]\n"
    "         [--coords | --no-coords] [--perlin | --no-perlin] [--modify-perlin]\n"
    "         [--iterations K] [--progress | --no-progress]\n"
    "\n"
    "Renders one genotype into OUT; a name ending in .jpg or .jpeg gives JPEG, .png\n"
    "PNG, anything else a 32-bit BMP. The picture is drawn and written a band of rows\n"
    "at a time, so memory stays small at any size. x runs over +-W/H and y over +-1:\n"
    "a wide picture shows more of the pattern instead of stretching it.\n"
    "\n"
    "  -o OUT             the image file to write\n"
    "  --store FILE       the favourites store (default: Images.xml in the current directory)\n"
    "  --collection NAME  the first collection of that name\n"
    "  --entry NAME       its first entry of that name\n"
    "  --genotype FILE    a file whose root element is a Genotype element instead\n"
    "  --size WxH         picture size in pixels, each from 1 to 65535 (default 1600x1200;\n"
    "                     JPEG at most 65500, BMP at most 4 GB of pixels)\n"
    "  --step N           block size in pixels, 1 to 1000 (default 1)\n"
    "  --supersample K    smoothing: K x K samples per pixel, averaged, 1 to 4 (default 1;\n"
    "                     needs --step 1)\n"
    "  --quality Q        JPEG quality, 1 to 100 (default 90)\n"
    "  --color            colour instead of grey\n"
    "  --coords, --no-coords  feed the coordinate inputs or not\n"
    "  --perlin, --no-perlin  feed the Perlin noise inputs or not\n"
    "                     (default: the entry's options; with --genotype the file's Coords and\n"
    "                     PerlinNoise elements, else Coords on and Perlin Noise off)\n"
    "  --modify-perlin    let the first link's weight shift the noise\n"
    "  --iterations K     network iterations per block, 1 to 1000 (default 4); 0 runs one\n"
    "                     pass fewer than the genotype's MaxNodeDepth, -1 runs until no\n"
    "                     value changes, at most 20 passes\n"
    "  --progress, --no-progress  show the progress on standard error or not\n"
    "                     (default: shown when standard error is a terminal)\n";

constexpr int MaxSide = MaxExportSide;
// Pictures up to this size, unsmoothed, were written whole by earlier
// versions; their PNG files keep those bytes.
constexpr int EarlierMaxSide = 10000;
constexpr int MaxStep = 1000;
constexpr int MaxIterations = 1000;
// The two ActivationIterations values that are not a count of passes.
constexpr int IterationsFromDepth = 0;
constexpr int IterationsUntilSettled = -1;

class EUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TRenderRequest {
  std::string Output;
  std::string StorePath;
  std::optional<std::string> Collection;
  std::optional<std::string> Entry;
  std::string GenotypeFile;
  int Width = 1600;
  int Height = 1200;
  int Step = 1;
  int Iterations = ImageActivationIterations;
  int Supersample = 1;
  std::optional<int> Quality;
  std::optional<bool> Progress;
  bool UseColor = false;
  bool ModifyPerlin = false;
  std::optional<bool> Coords;
  std::optional<bool> PerlinNoise;
};

std::optional<int> WholeNumber(const std::string& text) {
  int value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size())
    return std::nullopt;
  return value;
}

int IntegerIn(const std::string& text, int low, int high, const std::string& option) {
  const std::optional<int> value = WholeNumber(text);
  if (!value || *value < low || *value > high)
    throw EUsageError(option + " needs a whole number from " + std::to_string(low) + " to " +
                      std::to_string(high) + ", not '" + text + "'");
  return *value;
}

// A count of passes, or one of the two values that choose the count.
int ParseIterations(const std::string& text) {
  const std::optional<int> value = WholeNumber(text);
  if (!value || *value < IterationsUntilSettled || *value > MaxIterations)
    throw EUsageError("--iterations needs a whole number from 1 to " +
                      std::to_string(MaxIterations) + ", " + std::to_string(IterationsFromDepth) +
                      " (from the depth) or " + std::to_string(IterationsUntilSettled) +
                      " (until settled), not '" + text + "'");
  return *value;
}

void ParseSize(const std::string& text, TRenderRequest& request) {
  const std::size_t separator = text.find_first_of("xX");
  if (separator == std::string::npos)
    throw EUsageError("--size needs WIDTHxHEIGHT, not '" + text + "'");
  request.Width = IntegerIn(text.substr(0, separator), 1, MaxSide, "--size");
  request.Height = IntegerIn(text.substr(separator + 1), 1, MaxSide, "--size");
}

TImageExportSettings ExportSettingsOf(const TRenderRequest& request) {
  TImageExportSettings settings;
  settings.Width = request.Width;
  settings.Height = request.Height;
  settings.Step = request.Step;
  settings.Supersample = request.Supersample;
  settings.Format = ImageFileFormatFor(request.Output);
  settings.JpegQuality = request.Quality.value_or(DefaultJpegQuality);
  settings.SingleStreamPng = request.Supersample == 1 && request.Width <= EarlierMaxSide &&
                             request.Height <= EarlierMaxSide;
  return settings;
}

TRenderRequest ParseRequest(const std::vector<std::string>& arguments) {
  TRenderRequest request;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string option = arguments[i];
    std::optional<std::string> inlineValue;
    if (const std::size_t equals = option.find('=');
        option.rfind("--", 0) == 0 && equals != std::string::npos) {
      inlineValue = option.substr(equals + 1);
      option.resize(equals);
    }
    auto value = [&]() -> std::string {
      if (inlineValue) return *inlineValue;
      if (++i == arguments.size()) throw EUsageError(option + " needs a value");
      return arguments[i];
    };
    auto flag = [&](bool& target) {
      if (inlineValue) throw EUsageError(option + " takes no value");
      target = true;
    };
    auto choice = [&](std::optional<bool>& target, bool state) {
      if (inlineValue) throw EUsageError(option + " takes no value");
      target = state;
    };
    if (option == "-o" || option == "--output") {
      request.Output = value();
    } else if (option == "--store") {
      request.StorePath = value();
    } else if (option == "--collection") {
      request.Collection = value();
    } else if (option == "--entry") {
      request.Entry = value();
    } else if (option == "--genotype") {
      request.GenotypeFile = value();
    } else if (option == "--size") {
      ParseSize(value(), request);
    } else if (option == "--step") {
      request.Step = IntegerIn(value(), 1, MaxStep, option);
    } else if (option == "--supersample") {
      request.Supersample = IntegerIn(value(), 1, MaxSupersample, option);
    } else if (option == "--quality") {
      request.Quality = IntegerIn(value(), 1, 100, option);
    } else if (option == "--progress" || option == "--no-progress") {
      choice(request.Progress, option == "--progress");
    } else if (option == "--iterations") {
      request.Iterations = ParseIterations(value());
    } else if (option == "--color") {
      flag(request.UseColor);
    } else if (option == "--modify-perlin") {
      flag(request.ModifyPerlin);
    } else if (option == "--coords" || option == "--no-coords") {
      choice(request.Coords, option == "--coords");
    } else if (option == "--perlin" || option == "--no-perlin") {
      choice(request.PerlinNoise, option == "--perlin");
    } else {
      throw EUsageError("unknown option '" + arguments[i] + "'");
    }
  }
  if (request.Output.empty()) throw EUsageError("-o OUT names the image file to write");
  const bool fromStore = request.Collection || request.Entry || !request.StorePath.empty();
  if (fromStore == !request.GenotypeFile.empty())
    throw EUsageError("give either --collection and --entry (with --store) or --genotype");
  if (fromStore && !(request.Collection && request.Entry))
    throw EUsageError("--collection and --entry together name the favourite to render");
  if (request.Quality && ImageFileFormatFor(request.Output) != TImageFileFormat::ifJPEG)
    throw EUsageError("--quality is for JPEG files, whose names end in .jpg or .jpeg");
  if (const std::string problem = ExportSettingsProblem(ExportSettingsOf(request));
      !problem.empty())
    throw EUsageError(problem);
  return request;
}

// What the options feed the network, for the error when a genotype does not fit.
std::string InputsText(const TRenderOptions& options) {
  std::string text = "bias";
  if (options.Coords) text += ", Coords";
  if (options.PerlinNoise) text += ", Perlin Noise";
  if (options.UseColor) text += ", colour";
  return text;
}

void CheckRenderable(const TGenotype& genotype, const TRenderOptions& options) {
  const int needed = InputCountFor(options);
  if (genotype.InputNodes.Count() != needed)
    throw std::runtime_error("the genotype has " + std::to_string(genotype.InputNodes.Count()) +
                             " input node" + (genotype.InputNodes.Count() == 1 ? "" : "s") +
                             ", but these options need " + std::to_string(needed) + " (" +
                             InputsText(options) + ")");
  if (genotype.OutputNodes.Empty()) throw std::runtime_error("the genotype has no output node");
  if (options.ModifyPerlin && genotype.ConnectList.Empty())
    throw std::runtime_error("--modify-perlin needs a genotype with at least one link");
}

// Reads the favourite into Genotype and returns the entry's input options.
TRenderOptions LoadFavorite(const TRenderRequest& request, TGenotype& genotype) {
  const std::string path = request.StorePath.empty() ? FavoritesStorePath() : request.StorePath;
  if (!std::filesystem::exists(path))
    throw std::runtime_error(path + ": the store file does not exist");
  TFavoritesStore store(path);
  store.Open();
  const TXmlNode collection = store.FindCollection(*request.Collection);
  if (!collection)
    throw std::runtime_error(path + ": there is no collection named '" + *request.Collection + "'");
  const TXmlNode entry = store.FindEntry(collection, *request.Entry);
  if (!entry)
    throw std::runtime_error(path + ": the collection '" + *request.Collection +
                             "' has no entry named '" + *request.Entry + "'");
  try {
    store.LoadEntry(entry, genotype);
  } catch (const std::exception& error) {
    throw std::runtime_error(path + ", entry '" + *request.Entry + "' of collection '" +
                             *request.Collection + "': " + error.what());
  }
  TRenderOptions options;
  options.Coords = entry.ReadBool("Coords", false);
  options.PerlinNoise = entry.ReadBool("PerlinNoise", false);
  return options;
}

// Reads the genotype file into Genotype; Coords and PerlinNoise children, as
// an entry cut from a store has them, give its input options.
TRenderOptions LoadGenotypeFile(const std::string& path, TGenotype& genotype) {
  TXmlDocument document;
  document.LoadFromFile(path);
  const TXmlNode root = document.Root();
  const std::string rootName = root.Name();
  if (strcasecmp(rootName.c_str(), "Genotype") != 0)
    throw std::runtime_error(path + ": the root element is '" + rootName + "', not 'Genotype'");
  try {
    XMLToGenotype(genotype, root);
  } catch (const std::exception& error) {
    throw std::runtime_error(path + ": " + error.what());
  }
  TRenderOptions options;
  options.Coords = root.ReadBool("Coords", true);
  options.PerlinNoise = root.ReadBool("PerlinNoise", false);
  return options;
}

// "Rendering 7680x4320 ... 42% (3 s, about 4 s left)" on one line of
// standard error, redrawn at most every quarter second.
class TProgressLine {
 public:
  TProgressLine(int width, int height) : FWidth(width), FHeight(height) {}

  void Show(double fraction) {
    using namespace std::chrono;
    const auto now = steady_clock::now();
    if (fraction < 1 && now - FShownAt < milliseconds(250)) return;
    FShownAt = now;
    const double seconds = duration<double>(now - FStart).count();
    std::string left;
    if (fraction > 0 && fraction < 1)
      left = ", about " + std::to_string(std::lround(seconds * (1 - fraction) / fraction)) +
             " s left";
    std::fprintf(stderr, "\r\x1b[KRendering %dx%d ... %d%% (%ld s%s)", FWidth, FHeight,
                 static_cast<int>(fraction * 100), std::lround(seconds), left.c_str());
    std::fflush(stderr);
    FShown = true;
  }

  void End() {
    if (FShown) std::fputc('\n', stderr);
  }

 private:
  int FWidth;
  int FHeight;
  std::chrono::steady_clock::time_point FStart = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point FShownAt{};
  bool FShown = false;
};

int RunRender(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    if (argument == "--help" || argument == "-h") {
      std::fputs(RenderHelp, stdout);
      return 0;
    }
  }
  TRenderRequest request;
  try {
    request = ParseRequest(arguments);
  } catch (const EUsageError& error) {
    std::fprintf(stderr, "visaro-cli render: %s (visaro-cli render --help shows the options)\n",
                 PrintableText(error.what()).c_str());
    return ExitUsage;
  }

  RegisterGaussianTransferFunction();
  TNEATPopulation population(nullptr);
  population.ActivationIterations = request.Iterations;
  TGenotype genotype(&population);
  TRenderOptions options = request.GenotypeFile.empty()
                               ? LoadFavorite(request, genotype)
                               : LoadGenotypeFile(request.GenotypeFile, genotype);
  options.Coords = request.Coords.value_or(options.Coords);
  options.PerlinNoise = request.PerlinNoise.value_or(options.PerlinNoise);
  options.UseColor = request.UseColor;
  options.ModifyPerlin = request.ModifyPerlin;
  CheckRenderable(genotype, options);

  // The windows' noise, which makes a favourite look the same here.
  const TNoise noise(ImageNoiseSeed);
  TProgressLine progressLine(request.Width, request.Height);
  TExportProgress progress;
  if (request.Progress.value_or(isatty(STDERR_FILENO) == 1))
    progress = [&](double fraction) { progressLine.Show(fraction); };
  // Pixels right of and below the last whole block are opaque black.
  try {
    ExportImage(genotype, noise, options, ExportSettingsOf(request), request.Output, progress);
  } catch (...) {
    // The error's line starts on a line of its own.
    progressLine.End();
    throw;
  }
  progressLine.End();
  return 0;
}

const TCliCommandRegistration RenderRegistration(
    "render", "render a favourite or a genotype file into an image file", RunRender);

}  // namespace
