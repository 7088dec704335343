/*
 * Turns command-line words into a genotype and the options to draw it with. TArgumentReader walks
 * the words, and the caller offers each option to ReadGenotypeSource and ReadRenderSetting, which
 * fetch values from the reader and return false for options that are not theirs.
 * CheckGenotypeSource must pass before LoadGenotype, because LoadFavorite dereferences the
 * collection and entry names untested. ApplySettings then lays the given settings over the options
 * stored with the genes, and CheckRenderable compares the result with the genotype's nodes. Bad
 * usage throws EUsageError; a missing store or an unsuitable genotype throws std::runtime_error.
 */
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "uCliCommands.h"
#include "uFavoritesStore.h"
#include "uRenderArguments.h"

namespace {

constexpr int MaxStep = 1000;
constexpr int MaxIterations = MaxActivationPasses;
// The two ActivationIterations values that are not a count of passes.
constexpr int IterationsFromDepth = 0;
constexpr int IterationsUntilSettled = -1;

// A count of passes, or one of the two values that choose the count.
int ParseIterations(const std::string& text) {
  constexpr const char* Option = "--iterations";
  // IntegerIn's own message would give a plain range starting at -1 and leave the meaning of -1
  // and 0 unsaid, so it is replaced.
  try {
    return IntegerIn(text, IterationsUntilSettled, MaxIterations, Option);
  } catch (const EUsageError&) {
    throw EUsageError(std::string(Option) + " needs a whole number from 1 to " +
                      std::to_string(MaxIterations) + ", " + std::to_string(IterationsFromDepth) +
                      " (from the depth) or " + std::to_string(IterationsUntilSettled) +
                      " (until settled), not '" + text + "'");
  }
}

// Splits at the first x of either case: "1600x1200" gives 1600 and 1200. "1600x" leaves an empty
// height and "1x2x3" the height "2x3", and IntegerIn refuses both. The width is already stored
// when the height fails.
void ParseSize(const std::string& text, TRenderSettings& settings) {
  const std::size_t separator = text.find_first_of("xX");
  if (separator == std::string::npos)
    throw EUsageError("--size needs WIDTHxHEIGHT, not '" + text + "'");
  settings.Width = IntegerIn(text.substr(0, separator), 1, MaxRenderSide, "--size");
  settings.Height = IntegerIn(text.substr(separator + 1), 1, MaxRenderSide, "--size");
}

// What the options feed the network, for the error when a genotype does not fit.
std::string InputsText(const TRenderOptions& options) {
  std::string text = "bias";
  if (options.Coords) text += ", Coords";
  if (options.PerlinNoise) text += ", Perlin Noise";
  if (options.UseColor) text += ", colour";
  return text;
}

// Reads the favourite into Genotype and returns the entry's options.
TGenesInfo LoadFavorite(const TGenotypeSource& source, TGenotype& genotype) {
  const std::string path = StorePathOf(source);
  if (!std::filesystem::exists(path))
    throw std::runtime_error(path + ": the store file does not exist");
  TFavoritesStore store(path);
  store.Open();
  const TXmlNode collection = store.FindCollection(*source.Collection);
  if (!collection)
    throw std::runtime_error(path + ": there is no collection named '" + *source.Collection + "'");
  const TXmlNode entry = store.FindEntry(collection, *source.Entry);
  if (!entry)
    throw std::runtime_error(path + ": the collection '" + *source.Collection +
                             "' has no entry named '" + *source.Entry + "'");
  // The path and both names are put in front of LoadEntry's own text, so the user can find the
  // entry that failed.
  try {
    store.LoadEntry(entry, genotype);
  } catch (const std::exception& error) {
    throw std::runtime_error(path + ", entry '" + *source.Entry + "' of collection '" +
                             *source.Collection + "': " + error.what());
  }
  TGenesInfo info;
  info.Source = TGenesSource::gsStoreElement;
  // An option the entry lacks reads as off. ModifyPerlin and the iteration count are not read from
  // the entry; they keep the defaults of TGenesInfo.
  info.Options.Render.Coords = entry.ReadBool("Coords", false);
  info.Options.Render.PerlinNoise = entry.ReadBool("PerlinNoise", false);
  info.Options.Render.UseColor = entry.ReadBool("UseColor", false);
  info.Lineage.Favorite = TFavoriteLineage{*source.Collection, *source.Entry};
  return info;
}

// A picture without genes names the file; every other failure does itself.
TGenesInfo LoadGenotypeFile(const std::string& path, TGenotype& genotype) {
  try {
    return ReadGenesFromFile(path, genotype);
  } catch (const ENoPictureGenes& error) {
    throw std::runtime_error(
        path + ": " + error.what() +
        (error.Format() == TPictureFormat::pfBMP ? " (a BMP file has no place for one)" : ""));
  }
}

}  // namespace

// FIndex rests on the last word used, so the first call must not advance it, while later calls
// step past an option or the value taken after it. An empty list ends at once.
bool TArgumentReader::Next() {
  if (FStarted) ++FIndex;
  FStarted = true;
  if (FIndex >= FArguments.size()) return false;
  FOption = FArguments[FIndex];
  FInlineValue.reset();
  // Words that begin with "--" are split at their first equals sign: "--store=a=b" becomes the
  // option "--store" with the value "a=b", while "-o=x" stays whole.
  if (const std::size_t equals = FOption.find('=');
      FOption.rfind("--", 0) == 0 && equals != std::string::npos) {
    FInlineValue = FOption.substr(equals + 1);
    FOption.resize(equals);
  }
  return true;
}

// An inline value can be taken once, since it is cleared here. Otherwise the next word is the
// value even if it looks like an option: "--store --entry" names a file "--entry".
std::string TArgumentReader::Value() {
  if (FInlineValue) {
    std::string value = *FInlineValue;
    FInlineValue.reset();
    return value;
  }
  if (++FIndex == FArguments.size()) throw EUsageError(FOption + " needs a value");
  return FArguments[FIndex];
}

// Unlike Value, this leaves a following word that begins with a dash for Next to read as an
// option. A value with a leading dash therefore needs the inline form.
std::optional<std::string> TArgumentReader::OptionalValue() {
  if (FInlineValue) return Value();
  if (FIndex + 1 < FArguments.size() && FArguments[FIndex + 1].rfind('-', 0) != 0)
    return FArguments[++FIndex];
  return std::nullopt;
}

// Must be asked before Value, which clears the inline value. It makes "--no-genes=1" an error
// instead of dropping the 1.
void TArgumentReader::NoValue() const {
  if (FInlineValue) throw EUsageError(FOption + " takes no value");
}

// from_chars takes neither leading blanks nor a plus sign, and the parse must reach the end of the
// text, so " 12", "+12" and "12px" all fail. A number too large for an int fails through the error
// code.
int IntegerIn(const std::string& text, int low, int high, const std::string& option) {
  int value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size() ||
      value < low || value > high)
    throw EUsageError(option + " needs a whole number from " + std::to_string(low) + " to " +
                      std::to_string(high) + ", not '" + text + "'");
  return value;
}

double NumberOf(const std::string& text, const std::string& option) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // The end test refuses trailing text; isfinite refuses "inf", "nan" and overflows such as
  // "1e999", which strtod turns into infinity.
  if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value))
    throw EUsageError(option + " needs a number, not '" + text + "'");
  return value;
}

// Returns false without taking a value when the option is unknown, so the caller can still report
// it. A repeated option overwrites the earlier one. Settings that are not given stay unset, which
// ApplySettings relies on.
bool ReadRenderSetting(TArgumentReader& reader, TRenderSettings& settings) {
  const std::string& option = reader.Option();
  if (option == "--size") {
    ParseSize(reader.Value(), settings);
  } else if (option == "--no-genes") {
    reader.NoValue();
    settings.Genes = false;
  } else if (option == "--step") {
    settings.Step = IntegerIn(reader.Value(), 1, MaxStep, option);
  } else if (option == "--iterations") {
    settings.Iterations = ParseIterations(reader.Value());
  } else if (option == "--supersample") {
    settings.Supersample = IntegerIn(reader.Value(), 1, MaxSupersample, option);
  } else if (option == "--quality") {
    settings.Quality = IntegerIn(reader.Value(), 1, 100, option);
  } else if (option == "--progress" || option == "--no-progress") {
    reader.NoValue();
    settings.Progress = option == "--progress";
  } else if (option == "--color" || option == "--no-color") {
    reader.NoValue();
    settings.UseColor = option == "--color";
  } else if (option == "--modify-perlin" || option == "--no-modify-perlin") {
    reader.NoValue();
    settings.ModifyPerlin = option == "--modify-perlin";
  } else if (option == "--coords" || option == "--no-coords") {
    reader.NoValue();
    settings.Coords = option == "--coords";
  } else if (option == "--perlin" || option == "--no-perlin") {
    reader.NoValue();
    settings.PerlinNoise = option == "--perlin";
  } else {
    return false;
  }
  return true;
}

bool ReadGenotypeSource(TArgumentReader& reader, TGenotypeSource& source) {
  const std::string& option = reader.Option();
  if (option == "--store")
    source.StorePath = reader.Value();
  else if (option == "--collection")
    source.Collection = reader.Value();
  else if (option == "--entry")
    source.Entry = reader.Value();
  else if (option == "--genotype")
    source.GenotypeFile = reader.Value();
  else
    return false;
  return true;
}

void CheckGenotypeSource(const TGenotypeSource& source) {
  // A store path alone counts as choosing the store, so "--store F --genotype G" is refused as a
  // mixture, and "--store F" without names fails the second test.
  const bool fromStore = source.Collection || source.Entry || !source.StorePath.empty();
  // Equal truth values mean that both kinds of source were given, or neither.
  if (fromStore == !source.GenotypeFile.empty())
    throw EUsageError("give either --collection and --entry (with --store) or --genotype");
  if (fromStore && !(source.Collection && source.Entry))
    throw EUsageError("--collection and --entry together name the favourite to render");
}

std::string StorePathOf(const TGenotypeSource& source) {
  return source.StorePath.empty() ? ProgramStorePath() : source.StorePath;
}

std::string SourceName(const TGenotypeSource& source) {
  if (!source.GenotypeFile.empty()) return source.GenotypeFile;
  return source.Collection.value_or("") + "/" + source.Entry.value_or("");
}

TGenesInfo LoadGenotype(const TGenotypeSource& source, TGenotype& genotype) {
  return source.GenotypeFile.empty() ? LoadFavorite(source, genotype)
                                     : LoadGenotypeFile(source.GenotypeFile, genotype);
}

// value_or asks whether a setting was given, not whether it is true: with Coords stored as on, no
// option keeps it on and --no-coords turns it off. In the same way --iterations 0 replaces a
// stored count.
TPictureOptions ApplySettings(const TRenderSettings& settings, const TPictureOptions& stored) {
  TPictureOptions options = stored;
  TRenderOptions& render = options.Render;
  render.Coords = settings.Coords.value_or(render.Coords);
  render.PerlinNoise = settings.PerlinNoise.value_or(render.PerlinNoise);
  render.UseColor = settings.UseColor.value_or(render.UseColor);
  render.ModifyPerlin = settings.ModifyPerlin.value_or(render.ModifyPerlin);
  options.ActivationIterations = settings.Iterations.value_or(options.ActivationIterations);
  return options;
}

// Expects the options after ApplySettings, so that the genes describe the picture as drawn. An
// empty string stands for no genes.
std::string GenesOf(const TRenderSettings& settings, const TGenotype& genotype,
                    const TPictureOptions& options, const TPictureLineage& lineage) {
  return settings.Genes ? NetworkXml(genotype, options, lineage) : std::string();
}

// The options must already be the applied ones: switching an input group on or off changes the
// number of input nodes needed, so a genotype that fits its stored options can fail here.
void CheckRenderable(const TGenotype& genotype, const TRenderOptions& options,
                     const std::string& name) {
  const std::string of = "'" + name + "': ";
  const int needed = InputCountFor(options);
  if (genotype.InputNodes.Count() != needed)
    throw std::runtime_error(
        of + "the genotype has " + std::to_string(genotype.InputNodes.Count()) + " input node" +
        (genotype.InputNodes.Count() == 1 ? "" : "s") + ", but these options need " +
        std::to_string(needed) + " (" + InputsText(options) + ")");
  if (genotype.OutputNodes.Empty())
    throw std::runtime_error(of + "the genotype has no output node");
  if (options.ModifyPerlin && genotype.ConnectList.Empty())
    throw std::runtime_error(of + "--modify-perlin needs a genotype with at least one link");
}

std::string InputsOf(const TGenotype& genotype, const TRenderOptions& stored) {
  const int inputs = genotype.InputNodes.Count();
  // The inputs are named when the stored options account for their number; otherwise the bare
  // count is given, as in "1 input" or "5 inputs".
  if (InputCountFor(stored) == inputs) return InputsText(stored);
  return std::to_string(inputs) + (inputs == 1 ? " input" : " inputs");
}
