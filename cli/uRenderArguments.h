// What visaro-cli's drawing commands (render, animate) share: reading the
// command line option by option, the render options, where the genotype
// comes from (a favourite or a genotype file), loading it and checking that
// it fits the options.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "uImageExport.h"
#include "uImageProgram.h"
#include "uNeatClasses.h"
#include "uPatternRenderer.h"
#include "uPictureGenes.h"

// A bad command line; the message says what is wrong.
class EUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The arguments one option after the other; "--name=value" and "--name
// value" both give a value.
class TArgumentReader {
 public:
  explicit TArgumentReader(const std::vector<std::string>& arguments) : FArguments(arguments) {}

  // Moves to the next option; false after the last.
  bool Next();
  const std::string& Option() const { return FOption; }
  const std::string& Argument() const { return FArguments[FIndex]; }
  std::string Value();
  // For an option whose value may be left out: "--name=value", or the next
  // argument when it is no option (does not begin with '-').
  std::optional<std::string> OptionalValue();
  // For options without a value.
  void NoValue() const;

 private:
  const std::vector<std::string>& FArguments;
  std::size_t FIndex = 0;
  bool FStarted = false;
  std::string FOption;
  std::optional<std::string> FInlineValue;
};

int IntegerIn(const std::string& text, int low, int high, const std::string& option);
// A finite number; throws EUsageError naming Option otherwise.
double NumberOf(const std::string& text, const std::string& option);

inline constexpr int MaxRenderSide = MaxExportSide;

// The options that say how to draw.
struct TRenderSettings {
  int Width = 1600;
  int Height = 1200;
  int Step = 1;
  // Unless given, what the genotype's genes say (ImageActivationIterations
  // for a favourite).
  std::optional<int> Iterations;
  // Smoothing and JPEG quality, for still images.
  int Supersample = 1;
  std::optional<int> Quality;
  // The progress on standard error; by default when that is a terminal.
  std::optional<bool> Progress;
  std::optional<bool> UseColor;
  std::optional<bool> ModifyPerlin;
  std::optional<bool> Coords;
  std::optional<bool> PerlinNoise;
  // The pictures carry their genes unless --no-genes.
  bool Genes = true;
};

// Takes the reader's option when it is one of the render options
// (--size, --step, --iterations, --supersample, --quality, --progress,
// --no-progress, --color, --no-color, --modify-perlin, --no-modify-perlin,
// --coords, --no-coords, --perlin, --no-perlin, --no-genes); false for any
// other.
bool ReadRenderSetting(TArgumentReader& reader, TRenderSettings& settings);

// A favourite of the store, or a genotype file: a picture with genes, a
// network's XML file or a Genotype element.
struct TGenotypeSource {
  std::string StorePath;
  std::optional<std::string> Collection;
  std::optional<std::string> Entry;
  std::string GenotypeFile;
};

// Takes --store, --collection, --entry and --genotype; false for any other.
bool ReadGenotypeSource(TArgumentReader& reader, TGenotypeSource& source);
// Throws EUsageError unless the source names exactly one genotype.
void CheckGenotypeSource(const TGenotypeSource& source);

// The store file: the given one or the one the program uses (ProgramStorePath).
std::string StorePathOf(const TGenotypeSource& source);

// How messages name the genotype: its file, or COLLECTION/ENTRY.
std::string SourceName(const TGenotypeSource& source);

// Reads the genotype into Genotype and returns what is stored with it: an
// entry's options (Use Color, Coords and Perlin Noise) and its place in the
// store, or what a file's genes say (a Genotype element's UseColor, Coords
// and PerlinNoise children).
TGenesInfo LoadGenotype(const TGenotypeSource& source, TGenotype& genotype);

// The stored options with the command line's on top.
TPictureOptions ApplySettings(const TRenderSettings& settings, const TPictureOptions& stored);

// The genes the pictures carry: the network XML of the genotype drawn with
// these options, with its lineage; empty with --no-genes.
std::string GenesOf(const TRenderSettings& settings, const TGenotype& genotype,
                    const TPictureOptions& options, const TPictureLineage& lineage);

// Throws when the genotype cannot be drawn with these options; the message
// begins with Name.
void CheckRenderable(const TGenotype& genotype, const TRenderOptions& options,
                     const std::string& name);

// What the genotype is fed, for messages: the stored options' inputs when
// they fit it ("bias, Coords, Perlin Noise"), else its count of inputs.
std::string InputsOf(const TGenotype& genotype, const TRenderOptions& stored);
