// visaro-cli render: draws one favourite, or a genotype file, into an image
// file with the renderer of the program's windows.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <string>
#include <vector>

#include "Noise.h"
#include "uCliCommands.h"
#include "uImageFiles.h"
#include "uPatternRenderer.h"
#include "uRenderArguments.h"

namespace {

constexpr const char* RenderHelp =
    "Usage: visaro-cli render -o OUT\n"
    "         (--store FILE --collection NAME --entry NAME | --genotype FILE)\n"
    "         [--size WxH] [--step N] [--color] [--coords | --no-coords]\n"
    "         [--perlin | --no-perlin] [--modify-perlin] [--iterations K]\n"
    "\n"
    "Renders one genotype into OUT; a name ending in .jpg or .jpeg gives JPEG, .png\n"
    "PNG, anything else a 32-bit BMP.\n"
    "\n"
    "  -o OUT             the image file to write\n"
    "  --store FILE       the favourites store (default: Images.xml in the current directory)\n"
    "  --collection NAME  the first collection of that name\n"
    "  --entry NAME       its first entry of that name\n"
    "  --genotype FILE    a file whose root element is a Genotype element instead\n"
    "  --size WxH         picture size in pixels, each from 1 to 10000 (default 1600x1200)\n"
    "  --step N           block size in pixels, 1 to 1000 (default 1)\n"
    "  --color            colour instead of grey\n"
    "  --coords, --no-coords  feed the coordinate inputs or not\n"
    "  --perlin, --no-perlin  feed the Perlin noise inputs or not\n"
    "                     (default: the entry's options; with --genotype the file's Coords and\n"
    "                     PerlinNoise elements, else Coords on and Perlin Noise off)\n"
    "  --modify-perlin    let the first link's weight shift the noise\n"
    "  --iterations K     network iterations per block, 1 to 1000 (default 4)\n";

// The main window's noise, which makes a favourite look the same here.
constexpr std::uint32_t NoiseSeed = 1024;

struct TRenderRequest {
  std::string Output;
  TGenotypeSource Source;
  TRenderSettings Settings;
};

TRenderRequest ParseRequest(const std::vector<std::string>& arguments) {
  TRenderRequest request;
  TArgumentReader reader(arguments);
  while (reader.Next()) {
    if (reader.Option() == "-o" || reader.Option() == "--output")
      request.Output = reader.Value();
    else if (!ReadGenotypeSource(reader, request.Source) &&
             !ReadRenderSetting(reader, request.Settings))
      throw EUsageError("unknown option '" + reader.Argument() + "'");
  }
  if (request.Output.empty()) throw EUsageError("-o OUT names the image file to write");
  CheckGenotypeSource(request.Source);
  return request;
}

// Renders, telling a terminal on standard error how long it has taken when
// that is more than a moment.
void RenderWithProgress(TGenotype& genotype, TPixelBuffer& bitmap, int step, const TNoise& noise,
                        const TRenderOptions& options) {
  using namespace std::chrono;
  auto render = std::async(std::launch::async,
                           [&] { RenderGenotype(genotype, bitmap, step, noise, options); });
  const bool terminal = isatty(STDERR_FILENO) == 1;
  const auto start = steady_clock::now();
  long long shownSeconds = 0;
  while (render.wait_for(milliseconds(250)) != std::future_status::ready) {
    const long long seconds =
        duration_cast<std::chrono::seconds>(steady_clock::now() - start).count();
    if (!terminal || seconds == shownSeconds) continue;
    std::fprintf(stderr, "\rRendering %dx%d ... %lld s", bitmap.Width(), bitmap.Height(), seconds);
    std::fflush(stderr);
    shownSeconds = seconds;
  }
  if (shownSeconds > 0) std::fprintf(stderr, "\r\x1b[K");
  render.get();
}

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
  population.ActivationIterations = request.Settings.Iterations;
  TGenotype genotype(&population);
  const TRenderOptions options =
      ApplySettings(request.Settings, LoadGenotype(request.Source, genotype));
  CheckRenderable(genotype, options);

  const TNoise noise(NoiseSeed);
  TPixelBuffer bitmap(request.Settings.Width, request.Settings.Height);
  // Pixels right of and below the last whole block stay opaque black.
  bitmap.Clear(Color32(0, 0, 0));
  RenderWithProgress(genotype, bitmap, request.Settings.Step, noise, options);
  SaveImage(bitmap, request.Output);
  return 0;
}

const TCliCommandRegistration RenderRegistration(
    "render", "render a favourite or a genotype file into an image file", RunRender);

}  // namespace
