// The checks both store fuzzers run on a document once it has loaded.
#include <cstring>
#include <vector>

#include "Noise.h"
#include "uFavoritesStore.h"
#include "uImagePopulation.h"
#include "uImageProgram.h"
#include "uNEATStrFunctions.h"
#include "uNEATToXML.h"
#include "uPatternRenderer.h"
#include "uStoreFuzzTargets.h"
#include "uTransferFunctionClasses.h"

namespace {

constexpr int RenderWidth = 16;
constexpr int RenderHeight = 12;

[[noreturn]] void Finding(const std::string& what) {
  throw EFuzzFinding(what);
}

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The genotype's element as the store would write it.
std::string StoredGenes(const TGenotype& genotype, const std::string& where) {
  try {
    TXmlDocument document;
    document.CreateRoot("Genotype");
    GenotypeToXML(genotype, document.Root());
    return document.SaveToText();
  } catch (const std::exception& error) {
    Finding(where + ": a genotype that was read cannot be stored again: " + error.what());
  }
}

// What was read can be stored, and what was stored reads back the same.
void CheckStoresAgain(TNEATPopulation& population, const std::string& genes,
                      const std::string& where) {
  TXmlDocument document;
  TGenotype again(&population);
  try {
    document.LoadFromText(genes, where);
    XMLToGenotype(again, document.Root());
  } catch (const std::exception& error) {
    Finding(where + ": a stored genotype does not read back: " + error.what() + "\n" + genes);
  }
  if (StoredGenes(again, where) != genes)
    Finding(where + ": a stored genotype reads back different:\n" + genes + "\nbecame\n" +
            StoredGenes(again, where));
}

struct TEntryOutcome {
  std::string Collection;
  std::string Name;
  bool Coords = false;
  bool PerlinNoise = false;
  // The genes as the store writes them, or the reader's error.
  std::string Genes;
  bool operator==(const TEntryOutcome&) const = default;
};

std::string Describe(const TEntryOutcome& outcome) {
  return "collection '" + outcome.Collection + "', entry '" + outcome.Name + "' (" +
         (outcome.Coords ? "Coords" : "no Coords") + ", " +
         (outcome.PerlinNoise ? "Perlin" : "no Perlin") + "): " + outcome.Genes;
}

std::string ErrorText(const char* kind, const std::exception& error) {
  return std::string(kind) + ": " + error.what();
}

// Reads Entry into a genotype that held PreviousGenotype. A refused element
// must leave that genotype and the population's counters as they were.
std::string ReadEntry(const TFavoritesStore& store, TXmlNode entry, TNEATPopulation& population,
                      TGenotype& genotype, const std::string& where) {
  TXmlDocument previous;
  previous.LoadFromText(PreviousGenotype, "previous genotype");
  XMLToGenotype(genotype, previous.Root());
  const std::string before = genotype.AsText();
  const std::int32_t nextNodeID = population.NextNodeID;
  const std::int32_t nextInnovation = population.NextInnovation;
  std::string error;
  try {
    store.LoadEntry(entry, genotype);
    return {};
  } catch (const EConvertError& convertError) {
    error = ErrorText("EConvertError", convertError);
  } catch (const EListError& listError) {
    error = ErrorText("EListError", listError);
  }
  if (genotype.AsText() != before || population.NextNodeID != nextNodeID ||
      population.NextInnovation != nextInnovation)
    Finding(where + ": a refused entry (" + error + ") changed the genotype or the population");
  return error;
}

struct TRenderChoice {
  bool UseColor = false;
  bool ModifyPerlin = false;
  int Step = 1;
};

const TNoise& FuzzNoise() {
  static const TNoise noise(ImageNoiseSeed);
  return noise;
}

// The picture, or the render's error.
std::string Render(bool fast, TGenotype& genotype, const TRenderOptions& options, int step,
                   TPixelBuffer& bitmap) {
  bitmap.SetSize(RenderWidth, RenderHeight);
  bitmap.Clear(Color32(0, 0, 0));
  try {
    if (fast)
      RenderGenotype(genotype, bitmap, step, FuzzNoise(), options);
    else
      RenderGenotypeReference(genotype, bitmap, step, FuzzNoise(), options);
    return {};
  } catch (const EAssertionFailed& error) {
    return ErrorText("EAssertionFailed", error);
  } catch (const EListError& error) {
    return ErrorText("EListError", error);
  } catch (const EConvertError& error) {
    return ErrorText("EConvertError", error);
  }
}

// Both paths draw the entry alike, or fail alike.
void CheckRenderPaths(const TFavoritesStore& store, TXmlNode entry, const TRenderChoice& choice,
                      const std::string& where) {
  TRenderOptions options;
  options.Coords = entry.ReadBool("Coords", false);
  options.PerlinNoise = entry.ReadBool("PerlinNoise", false);
  options.UseColor = choice.UseColor;
  options.ModifyPerlin = choice.ModifyPerlin;
  // Each path gets a population of its own: a node ID of -1 takes the
  // population's next ID, so a second read into the same population would
  // give a different genotype. Read into a fresh population, such a node can
  // also collide with a later node's ID, which the reader refuses; then
  // there is nothing to draw.
  TImagePopulation fastPopulation;
  TImagePopulation referencePopulation;
  TGenotype fastGenotype(&fastPopulation);
  TGenotype referenceGenotype(&referencePopulation);
  try {
    store.LoadEntry(entry, fastGenotype);
  } catch (const EConvertError&) {
    return;
  } catch (const EListError&) {
    return;
  }
  store.LoadEntry(entry, referenceGenotype);
  TPixelBuffer fastBitmap;
  TPixelBuffer referenceBitmap;
  const std::string fastError = Render(true, fastGenotype, options, choice.Step, fastBitmap);
  const std::string referenceError =
      Render(false, referenceGenotype, options, choice.Step, referenceBitmap);
  if (fastError != referenceError)
    Finding(where + ": the fast render " +
            (fastError.empty() ? "succeeds" : "fails with " + fastError) +
            ", the reference render " +
            (referenceError.empty() ? "succeeds" : "fails with " + referenceError));
  if (!fastError.empty()) return;
  for (int y = 0; y < RenderHeight; ++y)
    for (int x = 0; x < RenderWidth; ++x)
      if (fastBitmap.Pixel(x, y) != referenceBitmap.Pixel(x, y))
        Finding(Format("%s: the render paths differ at pixel (%d, %d): %x and %x", where, x, y,
                       fastBitmap.Pixel(x, y), referenceBitmap.Pixel(x, y)));
}

// Every collection and entry of the store, with what reading its genotype
// gives; Render, when given, draws every entry that reads.
std::vector<TEntryOutcome> ReadStore(const TFavoritesStore& store, const TRenderChoice* render) {
  std::vector<TEntryOutcome> outcomes;
  TImagePopulation population;
  int collectionNumber = 0;
  for (const TFavoriteCollection& collection : store.Collections()) {
    ++collectionNumber;
    outcomes.push_back({collection.Name, "(collection)", false, false, {}});
    int entryNumber = 0;
    for (const TFavoriteEntry& entry : store.Entries(collection.Element)) {
      const std::string where = Format("collection %d, entry %d", collectionNumber, ++entryNumber);
      TGenotype genotype(&population);
      TEntryOutcome outcome{collection.Name, Trimmed(entry.Name), entry.Coords, entry.PerlinNoise,
                            ReadEntry(store, entry.Element, population, genotype, where)};
      if (outcome.Genes.empty()) {
        outcome.Genes = StoredGenes(genotype, where);
        CheckStoresAgain(population, outcome.Genes, where);
        if (render) CheckRenderPaths(store, entry.Element, *render, where);
      }
      outcomes.push_back(std::move(outcome));
    }
  }
  return outcomes;
}

// The store saves, the saved text loads, saves to the same text and holds
// the same collections and entries. (A store whose names the file's code
// page cannot hold refuses to save, with an error; that is no finding.)
void CheckSavedCopy(TFavoritesStore& store, const std::vector<TEntryOutcome>& outcomes) {
  std::string text;
  try {
    text = store.Document().SaveToText();
  } catch (const EXmlError&) {
    return;
  }
  TFavoritesStore copy;
  try {
    copy.Document().LoadFromText(text, "saved store");
  } catch (const EXmlError& error) {
    Finding(std::string("the saved store does not load: ") + error.what() + "\n" + text);
  }
  const std::string textAgain = copy.Document().SaveToText();
  if (textAgain != text)
    Finding("the saved store saves different text once loaded:\n" + text + "\nbecame\n" +
            textAgain);
  const std::vector<TEntryOutcome> copyOutcomes = ReadStore(copy, nullptr);
  for (std::size_t i = 0; i < std::max(outcomes.size(), copyOutcomes.size()); ++i) {
    const std::string was = i < outcomes.size() ? Describe(outcomes[i]) : "nothing";
    const std::string is = i < copyOutcomes.size() ? Describe(copyOutcomes[i]) : "nothing";
    if (was != is)
      Finding(Format("item %d of the saved store differs:\n%s\nbecame\n%s", i, was, is));
  }
}

void ReadStoreText(std::string_view text, const TRenderChoice* render) {
  TFavoritesStore store;
  try {
    store.Document().LoadFromText(text, "fuzz input");
  } catch (const EXmlError&) {
    return;
  }
  CheckSavedCopy(store, ReadStore(store, render));
}

}  // namespace

void PrepareStoreFuzzing() {
  RegisterAllTransferFunctions();
  SetDecimalSeparator('.');
}

void ReadStoreBytes(std::string_view bytes) {
  PrepareStoreFuzzing();
  ReadStoreText(bytes, nullptr);
}

void ReadGeneratedStore(std::string_view bytes) {
  PrepareStoreFuzzing();
  const TGeneratedStore store = GenerateStore(bytes);
  SetDecimalSeparator(store.DecimalSeparator);
  const TRenderChoice render{store.UseColor, store.ModifyPerlin, store.Step};
  try {
    ReadStoreText(store.Text, &render);
  } catch (...) {
    SetDecimalSeparator('.');
    throw;
  }
  SetDecimalSeparator('.');
}
