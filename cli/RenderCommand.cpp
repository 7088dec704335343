// visaro-cli render: draws one favourite, or a genotype file, into an image
// file with the renderer of the program's windows, a band of rows at a time;
// a PNG or JPEG carries the genes.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Noise.h"
#include "uCliCommands.h"
#include "uCliSignals.h"
#include "uImageExport.h"
#include "uImageFiles.h"
#include "uImageProgram.h"
#include "uPatternRenderer.h"
#include "uRenderArguments.h"

namespace {

std::string RenderHelp() {
  // The leading std::string makes the plus signs join text, since two plain literals cannot be
  // added. The store's default has to go into the middle.
  return std::string(
             "Usage: visaro-cli render -o OUT\n"
             "         (--store FILE --collection NAME --entry NAME | --genotype FILE)\n"
             "         [--size WxH] [--step N] [--supersample K] [--quality Q]\n"
             "         [--color | --no-color] [--coords | --no-coords] [--perlin | --no-perlin]\n"
             "         [--modify-perlin | --no-modify-perlin] [--iterations K]\n"
             "         [--progress | --no-progress] [--no-genes]\n"
             "\n"
             "Renders one genotype into OUT; a name ending in .jpg or .jpeg gives JPEG, .png\n"
             "PNG, anything else a 32-bit BMP. The picture is drawn and written a band of rows\n"
             "at a time, so memory stays small at any size. x runs over +-W/H and y over +-1:\n"
             "a wide picture shows more of the pattern instead of stretching it. A PNG or\n"
             "JPEG carries its network, its options and where it came from (its genes), so\n"
             "that it can be drawn again exactly; a BMP file has no place for them.\n"
             "\n"
             "  -o OUT             the image file to write\n"
             "  --store FILE       the favourites store (default: ") +
         ProgramStoreHelp + ")\n" +
         "  --collection NAME  the first collection of that name\n"
         "  --entry NAME       its first entry of that name\n"
         "  --genotype FILE    a picture with genes (PNG, JPEG, WebP, MP4) or a network's\n"
         "                     XML file instead: what visaro-cli info shows, or a Genotype\n"
         "                     element\n"
         "  --size WxH         picture size in pixels, each from 1 to 65535 (default 1600x1200;\n"
         "                     JPEG at most 65500, BMP at most 4 GB of pixels)\n"
         "  --step N           block size in pixels, 1 to 1000 (default 1)\n"
         "  --supersample K    smoothing: K x K samples per pixel, averaged, 1 to 4 (default 1;\n"
         "                     needs --step 1)\n"
         "  --quality Q        JPEG quality, 1 to 100 (default 90)\n"
         "  --color, --no-color    colour or grey\n"
         "  --coords, --no-coords  feed the coordinate inputs or not\n"
         "  --perlin, --no-perlin  feed the Perlin noise inputs or not\n"
         "  --modify-perlin, --no-modify-perlin  let the first link's weight shift the\n"
         "                     noise or not\n"
         "                     (default: the options of a picture's genes or of a network's\n"
         "                     XML file; the entry's Use Color, Coords and Perlin Noise; with\n"
         "                     a Genotype element its UseColor, Coords and PerlinNoise\n"
         "                     children, else grey, Coords on and Perlin Noise off; Modify\n"
         "                     Perlin off)\n"
         "  --iterations K     network iterations per block, 1 to 1000 (default 4); 0 runs one\n"
         "                     pass fewer than the genotype's MaxNodeDepth, -1 runs until no\n"
         "                     value changes, at most 20 passes (default with a picture or a\n"
         "                     network's XML file: the count its genes say)\n"
         "  --progress, --no-progress  show the progress on standard error or not\n"
         "                     (default: shown when standard error is a terminal)\n"
         "  --no-genes         write the pixels only, without the genes\n"
         "\n"
         "Ctrl-C, SIGTERM or SIGHUP stop it at once and leave no part of OUT; a file\n"
         "already under that name stays as it was.\n";
}

// Pictures up to this size, unsmoothed, were written whole by earlier
// versions; their PNG files keep those bytes.
constexpr int EarlierMaxSide = 10000;

// What the command line asks for, before a genotype is loaded. Settings that were not given stay
// unset here, so that they can later fall back to the stored options.
struct TRenderRequest {
  std::string Output;
  TGenotypeSource Source;
  TRenderSettings Settings;
};

// Used twice: ParseRequest checks the result for problems, and RunRender exports with it. Genes is
// left for RunRender to fill, because no genotype is loaded at the first use.
TImageExportSettings ExportSettingsOf(const TRenderRequest& request) {
  const TRenderSettings& render = request.Settings;
  TImageExportSettings settings;
  settings.Width = render.Width;
  settings.Height = render.Height;
  settings.Step = render.Step;
  settings.Supersample = render.Supersample;
  settings.Format = ImageFileFormatFor(request.Output);
  settings.JpegQuality = render.Quality.value_or(DefaultJpegQuality);
  // Both sides and the smoothing count: 10000x10000 with one sample per pixel qualifies, while
  // 10001x10, or any size with --supersample 2, does not.
  settings.SingleStreamPng = render.Supersample == 1 && render.Width <= EarlierMaxSide &&
                             render.Height <= EarlierMaxSide;
  return settings;
}

TRenderRequest ParseRequest(const std::vector<std::string>& arguments) {
  TRenderRequest request;
  TArgumentReader reader(arguments);
  while (reader.Next()) {
    // The two readers are tried in turn, and the second is asked only if the first returns false.
    // The error is thrown when neither knows the option.
    if (reader.Option() == "-o" || reader.Option() == "--output")
      request.Output = reader.Value();
    else if (!ReadGenotypeSource(reader, request.Source) &&
             !ReadRenderSetting(reader, request.Settings))
      throw EUsageError("unknown option '" + reader.Argument() + "'");
  }
  // Checks that involve several options wait until the loop is done, because the options may come
  // in any order.
  if (request.Output.empty()) throw EUsageError("-o OUT names the image file to write");
  CheckGenotypeSource(request.Source);
  // Quality is still optional here, so a given --quality can be told from the default and is
  // refused for PNG or BMP instead of being ignored.
  if (request.Settings.Quality && ImageFileFormatFor(request.Output) != TImageFileFormat::ifJPEG)
    throw EUsageError("--quality is for JPEG files, whose names end in .jpg or .jpeg");
  // An empty text means no problem. Asking now makes a bad combination, such as smoothing with
  // large blocks, a usage error before any genotype is loaded.
  if (const std::string problem = ExportSettingsProblem(ExportSettingsOf(request));
      !problem.empty())
    throw EUsageError(problem);
  return request;
}

// "Rendering 7680x4320 ... 42% (3 s, about 4 s left)" on one line of
// standard error, redrawn at most every quarter second.
class TProgressLine {
 public:
  TProgressLine(int width, int height) : FWidth(width), FHeight(height) {}

  void Show(double fraction) {
    using namespace std::chrono;
    const auto now = steady_clock::now();
    // A fraction of 1 passes the time limit, so the finished state is drawn even right after
    // another update.
    if (fraction < 1 && now - FShownAt < milliseconds(250)) return;
    FShownAt = now;
    const double seconds = duration<double>(now - FStart).count();
    std::string left;
    // Assumes that the rest goes at the speed so far: 3 s at 42% gives 3 * 0.58 / 0.42 = 4.1,
    // shown as 4. The bounds avoid a division by zero at the start and a useless estimate at the
    // end.
    if (fraction > 0 && fraction < 1)
      left = ", about " + std::to_string(std::lround(seconds * (1 - fraction) / fraction)) +
             " s left";
    // The carriage return and the erase sequence clear the old line first, so a shorter text
    // leaves no remains. The percentage is cut off, not rounded: 0.999 shows as 99%.
    std::fprintf(stderr, "\r\x1b[KRendering %dx%d ... %d%% (%ld s%s)", FWidth, FHeight,
                 static_cast<int>(fraction * 100), std::lround(seconds), left.c_str());
    std::fflush(stderr);
    FShown = true;
  }

  // Writes the line break that Show leaves out, and nothing if no progress was shown. RunRender
  // reaches it once, on success or on failure.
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
  // Looked for before parsing, so help is shown even when the rest of the command line is wrong.
  for (const std::string& argument : arguments) {
    if (argument == "--help" || argument == "-h") {
      std::fputs(RenderHelp().c_str(), stdout);
      return 0;
    }
  }
  TRenderRequest request;
  // Only the command line's own errors become ExitUsage here; failures in loading or exporting
  // leave this function as exceptions.
  try {
    request = ParseRequest(arguments);
  } catch (const EUsageError& error) {
    std::fprintf(stderr, "visaro-cli render: %s (visaro-cli render --help shows the options)\n",
                 PrintableText(error.what()).c_str());
    return ExitUsage;
  }

  RegisterAllTransferFunctions();
  TNEATPopulation population(nullptr);
  // The genotype is given the population's address, so the population is declared first and
  // destroyed after it.
  TGenotype genotype(&population);
  const TGenesInfo stored = LoadGenotype(request.Source, genotype);
  const TPictureOptions picture = ApplySettings(request.Settings, stored.Options);
  // The iteration count is not part of the render options passed to ExportImage, so it has to be
  // set on the population before drawing.
  population.ActivationIterations = picture.ActivationIterations;
  const TRenderOptions& options = picture.Render;
  // Runs on the applied options, so an option such as --no-coords that no longer suits the
  // genotype is reported before the export starts.
  CheckRenderable(genotype, options, SourceName(request.Source));
  SetStopLine("visaro-cli render: stopped; " + PrintableText(request.Output) + " was not written");
  TImageExportSettings settings = ExportSettingsOf(request);
  settings.Genes = GenesOf(request.Settings, genotype, picture, stored.Lineage);

  // The windows' noise, which makes a favourite look the same here.
  const TNoise noise(ImageNoiseSeed);
  TProgressLine progressLine(request.Settings.Width, request.Settings.Height);
  TExportProgress progress;
  // A given --progress or --no-progress overrides the terminal test. Without progress the callback
  // stays empty. The lambda refers to progressLine, which outlives the export.
  if (request.Settings.Progress.value_or(isatty(STDERR_FILENO) == 1))
    progress = [&](double fraction) { progressLine.Show(fraction); };
  // Pixels right of and below the last whole block are opaque black.
  try {
    ExportImage(genotype, noise, options, settings, request.Output, progress);
  } catch (...) {
    // The error's line starts on a line of its own.
    progressLine.End();
    // Rethrows the same exception, so its type and text reach the caller unchanged.
    throw;
  }
  progressLine.End();
  return 0;
}

// This static object ties RunRender to the name "render" when it is constructed.
const TCliCommandRegistration RenderRegistration(
    "render", "render a favourite or a genotype file into an image file", RunRender);

}  // namespace
