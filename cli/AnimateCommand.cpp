// visaro-cli animate: a weight sweep, a morph between two genotypes or a
// noise flow, written as an animated WebP or an MP4 video.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Noise.h"
#include "uAnimationExport.h"
#include "uCliCommands.h"
#include "uCliSignals.h"
#include "uImageProgram.h"
#include "uRenderArguments.h"

namespace {

// The sizes, ranges and defaults in this text are typed by hand, apart from the store's. When a
// limit or default changes, change it here as well: 3840x2160 and -3:3 repeat the constants below,
// 640x480 the values ParseRequest starts from.
std::string AnimateHelp() {
  return std::string(
             "Usage: visaro-cli animate -o OUT.webp|OUT.mp4\n"
             "         (--sweep LINK[:A:B] | --flow [--drift Z[:X:Y]]) GENOTYPE\n"
             "         | --morph FIRST SECOND [--store FILE]\n"
             "         [--frames N] [--fps F] [--ease linear|smooth|ping-pong] [--loop]\n"
             "         [--size WxH] [--step N] [--color | --no-color] [--coords | --no-coords]\n"
             "         [--perlin | --no-perlin] [--modify-perlin | --no-modify-perlin]\n"
             "         [--iterations K] [--no-genes]\n"
             "\n"
             "Draws the frames of an animation and writes them to OUT: a name ending in\n"
             ".webp gives an animated WebP, .mp4 an H.264 video (even width and height).\n"
             "Ctrl-C, SIGTERM or SIGHUP stop it at once; a stopped or failed run leaves no\n"
             "file under that name (a file already there stays as it was). The file carries\n"
             "the genes of the network (of a morph, the first one): in a WebP as a picture\n"
             "does, in an MP4 as its comment.\n"
             "\n"
             "GENOTYPE is --collection NAME --entry NAME (with --store FILE) or\n"
             "--genotype FILE, as for render.\n"
             "\n"
             "  -o OUT             the file to write\n"
             "  --sweep LINK:A:B   link LINK's weight goes from A to B (default -3:3, the\n"
             "                     God Mode slider's limits); the link must be enabled\n"
             "  --morph FIRST SECOND  the first genotype turns into the second: links with the\n"
             "                     same innovation number move their weights, a link of only\n"
             "                     one fades in or out. Each of FIRST and SECOND is a genotype\n"
             "                     file when a file of that name exists, and otherwise\n"
             "                     COLLECTION/ENTRY of the store (split at the first '/').\n"
             "                     Both need the same inputs: the same Use Color, Coords\n"
             "                     and Perlin Noise options.\n"
             "  --flow             the Perlin noise drifts (needs Perlin noise)\n"
             "  --drift Z[:X:Y]    how far it drifts over the clip, in noise cells: Z along\n"
             "                     the field, X and Y times that across the image (default 2)\n"
             "  --frames N         frames, 1 to 36000 (default 90)\n"
             "  --fps F            frames a second, 1 to 60 (default 30)\n"
             "  --ease NAME        linear (default), smooth (slow at both ends) or ping-pong\n"
             "                     (there and back)\n"
             "  --loop             the clip ends where it starts: a sweep or a morph goes there\n"
             "                     and back, a flow goes round a circle\n"
             "  --store FILE       the favourites store (default: ") +
         ProgramStoreHelp + ")\n" +
         "  --collection NAME  the first collection of that name\n"
         "  --entry NAME       its first entry of that name\n"
         "  --genotype FILE    a picture with genes or a network's XML file instead\n"
         "  --size WxH         frame size in pixels, up to 3840x2160 (default 640x480)\n"
         "  --step N           block size in pixels, 1 to 1000 (default 1)\n"
         "  --color, --no-color    colour or grey\n"
         "  --coords, --no-coords  feed the coordinate inputs or not\n"
         "  --perlin, --no-perlin  feed the Perlin noise inputs or not\n"
         "                     (default: the genotype's stored options; a morph takes FIRST's)\n"
         "  --modify-perlin, --no-modify-perlin  let the first link's weight shift the\n"
         "                     noise or not (default: as stored, else off)\n"
         "  --iterations K     network iterations per block, 1 to 1000 (default 4, or what\n"
         "                     the genes say)\n"
         "  --no-genes         leave the genes out of the file\n"
         "\n"
         "On a terminal, standard error shows the frames done and the time left.\n";
}

constexpr int MaxAnimationWidth = 3840;
constexpr int MaxAnimationHeight = 2160;
// Gives the default ends only; ParseSweep sets no range of its own for A and B.
constexpr double SweepLimit = 3.0;

// What the command line asks for, gathered before any genotype is loaded. The sweep, flow and
// morph fields stand side by side and Kind says which of them count; the others keep their
// defaults. For a morph, Source carries nothing but the store's path.
struct TAnimateRequest {
  std::string Output;
  // Empty until one of the three kinds is given, which lets ParseRequest tell a missing kind from
  // a chosen one.
  std::optional<TAnimationKind> Kind;
  TGenotypeSource Source;
  TRenderSettings Settings;
  TAnimationTiming Timing;
  int SweepLink = 0;
  double SweepFrom = -SweepLimit;
  double SweepTo = SweepLimit;
  TFlowPath Flow;
  std::string MorphFirst;
  std::string MorphSecond;
};

// Empty parts are kept, so there is always one part more than there are separators: "7:-1:2" gives
// three, "7::" also three with the last two empty, and an empty text gives one empty part. The
// callers rely on this when they judge the form by the number of parts.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts(1);
  for (const char c : text) {
    if (c == separator)
      parts.emplace_back();
    else
      parts.back() += c;
  }
  return parts;
}

void ParseSweep(const std::string& text, TAnimateRequest& request) {
  const std::vector<std::string> parts = Split(text, ':');
  // Two parts are refused because "7:1" would leave open which end the number means. The ends come
  // as a pair or not at all.
  if (parts.size() != 1 && parts.size() != 3)
    throw EUsageError("--sweep needs LINK or LINK:A:B, not '" + text + "'");
  // Only the form and range of the number can be checked here. Whether the network has such a link
  // shows once the genotype is loaded.
  request.SweepLink = IntegerIn(parts[0], 0, 1 << 30, "--sweep");
  if (parts.size() == 3) {
    request.SweepFrom = NumberOf(parts[1], "--sweep");
    request.SweepTo = NumberOf(parts[2], "--sweep");
  }
}

void ParseDrift(const std::string& text, TFlowPath& path) {
  const std::vector<std::string> parts = Split(text, ':');
  if (parts.size() != 1 && parts.size() != 3)
    throw EUsageError("--drift needs Z or Z:X:Y, not '" + text + "'");
  // X and Y are multiples of Z, not distances: "2:0.5:0" drifts 2 cells along the field and 1
  // across the image. With Z alone, both directions keep the defaults of TFlowPath.
  path.Distance = NumberOf(parts[0], "--drift");
  if (parts.size() == 3) {
    path.DirectionX = NumberOf(parts[1], "--drift");
    path.DirectionY = NumberOf(parts[2], "--drift");
  }
}

// Naming the same kind again is allowed and the later values replace the earlier ones: "--sweep 3
// --sweep 5" sweeps link 5. A different kind is refused, whichever comes first.
void SetKind(TAnimateRequest& request, TAnimationKind kind) {
  if (request.Kind && *request.Kind != kind)
    throw EUsageError("give one of --sweep, --morph and --flow");
  request.Kind = kind;
}

// Returns false, with no value taken from the reader, when the option is not one of the
// animation's own. ParseRequest depends on that to offer the same option to the next reader.
bool ReadAnimationOption(TArgumentReader& reader, TAnimateRequest& request) {
  const std::string& option = reader.Option();
  if (option == "-o" || option == "--output") {
    request.Output = reader.Value();
  } else if (option == "--sweep") {
    SetKind(request, akSweep);
    ParseSweep(reader.Value(), request);
  } else if (option == "--morph") {
    SetKind(request, akMorph);
    // Two separate statements, because the order of the reads decides which genotype is the first.
    request.MorphFirst = reader.Value();
    request.MorphSecond = reader.Value();
  } else if (option == "--flow") {
    reader.NoValue();
    SetKind(request, akFlow);
  } else if (option == "--drift") {
    // Does not set the kind, so --drift still needs --flow beside it.
    ParseDrift(reader.Value(), request.Flow);
  } else if (option == "--frames") {
    request.Timing.FrameCount = IntegerIn(reader.Value(), 1, MaxAnimationFrames, option);
  } else if (option == "--fps") {
    request.Timing.FramesPerSecond =
        IntegerIn(reader.Value(), MinFramesPerSecond, MaxFramesPerSecond, option);
  } else if (option == "--ease") {
    try {
      request.Timing.Ease = EaseOfName(reader.Value());
    } catch (const EAnimationError& error) {
      throw EUsageError(error.what());
    }
  } else if (option == "--loop") {
    reader.NoValue();
    request.Timing.Loop = true;
  } else {
    return false;
  }
  return true;
}

TAnimateRequest ParseRequest(const std::vector<std::string>& arguments) {
  TAnimateRequest request;
  // Set before the options are read, so that --size can replace them.
  request.Settings.Width = 640;
  request.Settings.Height = 480;
  TArgumentReader reader(arguments);
  while (reader.Next()) {
    // The three readers are asked in turn and the first to accept an option ends the chain; only
    // an option that all three refuse is unknown.
    if (!ReadAnimationOption(reader, request) && !ReadGenotypeSource(reader, request.Source) &&
        !ReadRenderSetting(reader, request.Settings))
      throw EUsageError("unknown option '" + reader.Argument() + "'");
  }
  // The checks that concern several options wait until all are read, so the order on the command
  // line does not matter.
  if (request.Output.empty()) throw EUsageError("-o OUT names the file to write");
  if (!request.Kind) throw EUsageError("give one of --sweep, --morph and --flow");
  if (request.Settings.Width > MaxAnimationWidth || request.Settings.Height > MaxAnimationHeight)
    throw EUsageError("--size is at most 3840x2160 for an animation");
  // The settings reader also accepts options that have no meaning for an animation. They are
  // refused here rather than silently ignored.
  if (request.Settings.Supersample != 1 || request.Settings.Quality)
    throw EUsageError("--supersample and --quality are for still images (render)");
  // A morph takes its genotypes from its own two values, so a collection, entry or file given as
  // well would be a second, conflicting answer. The store's path is let through because
  // MorphSource looks up COLLECTION/ENTRY in it.
  if (*request.Kind == akMorph) {
    if (request.Source.Collection || request.Source.Entry || !request.Source.GenotypeFile.empty())
      throw EUsageError("--morph names both genotypes itself; --store alone may go with it");
  } else {
    CheckGenotypeSource(request.Source);
  }
  return request;
}

// FIRST or SECOND of --morph: a file, or COLLECTION/ENTRY of the store.
TGenotypeSource MorphSource(const std::string& text, const std::string& storePath) {
  // An existing file wins over the store, even if the text would also fit COLLECTION/ENTRY.
  // Otherwise the first slash divides it: "a/b/c" is entry "b/c" of collection "a", so an entry's
  // name may contain slashes but a collection's may not.
  TGenotypeSource source;
  if (std::filesystem::is_regular_file(text)) {
    source.GenotypeFile = text;
    return source;
  }
  const std::size_t slash = text.find('/');
  if (slash == std::string::npos)
    throw EUsageError("--morph: '" + text +
                      "' is no file, and not COLLECTION/ENTRY of the store either");
  source.StorePath = storePath;
  source.Collection = text.substr(0, slash);
  source.Entry = text.substr(slash + 1);
  return source;
}

// The frames of a morph from FIRST to SECOND, with FIRST's stored options
// and the command line's on top of them.
// Stored and Picture are what FIRST's genes say and the options drawn with.
std::unique_ptr<TFrameSource> MorphFrames(const TAnimateRequest& request, TGenotype& first,
                                          TGenotype& second, const TNoise& noise,
                                          TGenesInfo& stored, TPictureOptions& picture) {
  const std::string store = StorePathOf(request.Source);
  stored = LoadGenotype(MorphSource(request.MorphFirst, store), first);
  // Each network's own stored options are kept apart for the message below, which explains the
  // differing inputs by them.
  const TRenderOptions firstStored = stored.Options.Render;
  const TRenderOptions secondStored =
      LoadGenotype(MorphSource(request.MorphSecond, store), second).Options.Render;
  const std::string firstName = PrintableText(request.MorphFirst);
  const std::string secondName = PrintableText(request.MorphSecond);
  // Compares only the number of inputs, before the command line's settings are applied. Networks
  // with equal counts can still have been stored with different options; CheckRenderable then
  // tests both against the one set the morph is drawn with.
  if (first.InputNodes.Count() != second.InputNodes.Count())
    throw std::runtime_error("'" + firstName + "' and '" + secondName +
                             "' need different inputs ('" + firstName +
                             "': " + InputsOf(first, firstStored) + "; '" + secondName +
                             "': " + InputsOf(second, secondStored) +
                             "); a morph needs two networks drawn with the same options");
  picture = ApplySettings(request.Settings, stored.Options);
  // Refers into the caller's picture and so stays valid after this function returns.
  const TRenderOptions& options = picture.Render;
  CheckRenderable(first, options, firstName);
  CheckRenderable(second, options, secondName);
  // Both genotypes were created on the same population, so setting it through the first covers the
  // second.
  first.Population().ActivationIterations = picture.ActivationIterations;
  return MakeMorphFrames(first, second, noise, options);
}

void ShowProgress(const TAnimationProgress& progress) {
  // The carriage return goes back to the start of the line and the escape sequence erases what is
  // left of the longer text before it. Rounding up shows 0.2 seconds as 1, so 0 appears only when
  // no time is left.
  std::fprintf(stderr, "\rFrame %d of %d, %.0f s left\x1b[K", progress.FramesDone,
               progress.FrameCount, std::ceil(progress.SecondsLeft));
  std::fflush(stderr);
}

// Parses, loads, builds a frame source for the chosen kind and hands it to the exporter. Mistakes
// in the command line are printed here and give ExitUsage; other failures leave as exceptions for
// the caller to report.
int RunAnimate(const std::vector<std::string>& arguments) {
  // Looked for before parsing, so help is shown wherever it stands, even in a command line that
  // would be refused.
  for (const std::string& argument : arguments) {
    if (argument == "--help" || argument == "-h") {
      std::fputs(AnimateHelp().c_str(), stdout);
      return 0;
    }
  }
  TAnimateRequest request;
  try {
    request = ParseRequest(arguments);
    // Called for its check alone and the result dropped: an unsuitable output name is reported
    // before any genotype is loaded.
    VideoFormatOfName(request.Output);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "visaro-cli animate: %s (visaro-cli animate --help shows the options)\n",
                 PrintableText(error.what()).c_str());
    return ExitUsage;
  }

  RegisterAllTransferFunctions();
  // The order of these locals matters. They are destroyed in reverse, so the frames go before the
  // genotypes and noise they were made from, and the population goes last.
  TNEATPopulation population(nullptr);
  const TNoise noise(ImageNoiseSeed);
  TGenotype first(&population);
  TGenotype second(&population);
  std::unique_ptr<TFrameSource> frames;
  TGenesInfo stored;
  TPictureOptions picture;
  if (*request.Kind == akMorph) {
    try {
      // A text that is neither a file nor COLLECTION/ENTRY is noticed only here, after parsing,
      // yet is still a usage error. Networks that do not fit together throw another type and pass
      // through.
      frames = MorphFrames(request, first, second, noise, stored, picture);
    } catch (const EUsageError& error) {
      std::fprintf(stderr, "visaro-cli animate: %s\n", PrintableText(error.what()).c_str());
      return ExitUsage;
    }
  } else {
    const std::string name = SourceName(request.Source);
    stored = LoadGenotype(request.Source, first);
    picture = ApplySettings(request.Settings, stored.Options);
    const TRenderOptions& options = picture.Render;
    CheckRenderable(first, options, name);
    // Must follow ApplySettings, which settles the count from the command line and the stored
    // genes.
    population.ActivationIterations = picture.ActivationIterations;
    try {
      frames = *request.Kind == akSweep
                   ? MakeSweepFrames(first, request.SweepLink, request.SweepFrom, request.SweepTo,
                                     noise, options)
                   : MakeFlowFrames(first, request.Flow, request.Timing.Loop, noise, options);
    } catch (const EAnimationError& error) {
      // The frame makers are not given the genotype's name, so it is put in front of their message
      // here.
      throw std::runtime_error("'" + name + "': " + error.what());
    }
  }

  TAnimationExportRequest exportRequest;
  exportRequest.FileName = request.Output;
  exportRequest.Width = request.Settings.Width;
  exportRequest.Height = request.Settings.Height;
  exportRequest.Step = request.Settings.Step;
  exportRequest.Timing = request.Timing;
  // For a morph, MorphFrames has filled both the genotype and the stored information from FIRST,
  // so the file carries FIRST's genes.
  exportRequest.Genes = GenesOf(request.Settings, first, picture, stored.Lineage);
  // An explicit choice wins. Without one, progress is shown only when standard error is a
  // terminal, which keeps the escape sequences out of redirected output.
  const bool showProgress = request.Settings.Progress.value_or(isatty(STDERR_FILENO) == 1);
  if (showProgress) exportRequest.Progress = ShowProgress;
  // Set before the export begins, so that the message is ready whenever a stop arrives.
  SetStopLine("visaro-cli animate: stopped; " + PrintableText(request.Output) + " was not written");
  try {
    ExportAnimation(*frames, exportRequest);
  } catch (const std::exception& error) {
    // Clears the progress line first; otherwise the error would be printed onto the end of it.
    if (showProgress) std::fprintf(stderr, "\r\x1b[K");
    throw std::runtime_error("cannot write '" + request.Output + "': " + error.what());
  }
  if (showProgress) std::fprintf(stderr, "\r\x1b[K");
  return 0;
}

// Constructing this object at program start registers the command. Nothing else in the file refers
// to RunAnimate.
const TCliCommandRegistration AnimateRegistration(
    "animate", "write a weight sweep, a morph or a noise flow as WebP or MP4", RunAnimate);

}  // namespace
