// visaro-cli info: what a file holds. A picture with its genes or a
// network's XML file: the program that wrote it, the options it is drawn
// with, its lineage, its nodes and links. A favourites store: its
// collections and entries.
#include <strings.h>

#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "uCliCommands.h"
#include "uFavoritesStore.h"
#include "uPictureGenes.h"
#include "uRenderArguments.h"
#include "uXmlDocument.h"

namespace {

constexpr const char* InfoHelp =
    "Usage: visaro-cli info FILE\n"
    "\n"
    "Tells what FILE holds. For a picture Visaro wrote (PNG, JPEG or WebP) or a\n"
    "network's XML file: the program that wrote it, the options it is drawn with,\n"
    "where it came from (its generation in the history, or the favourite it is),\n"
    "its nodes and links. For a favourites store: every collection and its entries.\n"
    "A picture without genes, damaged genes or a file that cannot be read end it\n"
    "with a message and exit status 1.\n";

// Plural(1, "entry", "entries") gives "1 entry". For other counts it uses the third argument, or
// the word with an s when that is empty, as in "0 inputs".
std::string Plural(int count, const std::string& word, const std::string& words = "") {
  return std::to_string(count) + " " + (count == 1 ? word : words.empty() ? word + "s" : words);
}

std::string SourceText(const TGenesInfo& info) {
  switch (info.Source) {
    case TGenesSource::gsPicture:
      return info.PictureFormat == TPictureFormat::pfMP4
                 ? "an MP4 video with its genes"
                 : "a " + PictureFormatName(info.PictureFormat) + " picture with its genes";
    case TGenesSource::gsNetworkXml:
      return "a network's XML file";
    case TGenesSource::gsStoreElement:
      break;
  }
  return "a Genotype element as the favourites store keeps one (floats to 15 digits, "
         "enabled links only)";
}

// Counts inputs and outputs by their flags and takes the rest as hidden: 12 nodes with 5 inputs
// and 3 outputs leave 4, provided no node carries both flags. Transfer functions are counted for
// outputs and hidden nodes but not for inputs, and the map lists them sorted by name.
std::string NodesText(const TGenotype& genotype) {
  int inputs = 0, outputs = 0;
  std::map<std::string, int> functions;
  for (const TNode* node : genotype.NodeList) {
    inputs += node->IsInput ? 1 : 0;
    outputs += node->IsOutput ? 1 : 0;
    if (!node->IsInput && node->TransferFunction) ++functions[node->TransferFunction->Name];
  }
  const int hidden = genotype.NodeList.Count() - inputs - outputs;
  std::string text = std::to_string(genotype.NodeList.Count()) + " (" + Plural(inputs, "input") +
                     ", " + Plural(outputs, "output") + ", " + std::to_string(hidden) + " hidden";
  // Sets the functions off from the node counts with a semicolon, then from each other with
  // commas; without functions neither appears.
  std::string separator = "; ";
  for (const auto& [name, count] : functions) {
    text += separator + name + " " + std::to_string(count);
    separator = ", ";
  }
  return text + ")";
}

// A link can be both disabled and delayed and is then in both counts, so the two may overlap.
std::string LinksText(const TGenotype& genotype) {
  int disabled = 0, delayed = 0;
  for (const TConnect* connect : genotype.ConnectList) {
    disabled += connect->Enabled ? 0 : 1;
    delayed += connect->Delay > 0 ? 1 : 0;
  }
  return std::to_string(genotype.ConnectList.Count()) + " (" + std::to_string(disabled) +
         " disabled, " + std::to_string(delayed) + " delayed)";
}

// Pads the label to 13 characters, so the texts line up as long as no label is longer; the longest
// in use, MaxNodeDepth, has 12. The text goes through PrintableText here, so callers pass it raw.
void PrintLine(const char* label, const std::string& text) {
  std::printf("%-13s %s\n", label, PrintableText(text).c_str());
}

// Expects a genotype that is already loaded. The program, ignored options, history and favourite
// lines appear only when the file has such data; the others are printed each time.
void PrintNetwork(const std::string& file, const TGenesInfo& info, const TGenotype& genotype) {
  std::printf("%s: %s\n", PrintableText(file).c_str(), SourceText(info).c_str());
  if (!info.Program.empty()) PrintLine("Written by", info.Program);
  std::string options;
  for (const auto& [name, value] : PictureOptionTexts(info.Options))
    options += (options.empty() ? "" : ", ") + name + " " + value;
  PrintLine("Options", options);
  if (!info.UnknownOptions.empty()) {
    std::string names;
    for (const std::string& name : info.UnknownOptions) names += (names.empty() ? "" : ", ") + name;
    PrintLine("Ignored", names + " (options this version does not know)");
  }
  if (const auto& history = info.Lineage.History)
    PrintLine(
        "History",
        "session " + std::to_string(history->Session) + ", generation " +
            std::to_string(history->Number) + " (ID " + std::to_string(history->Generation) +
            "), " +
            (history->Parent == 0 ? std::string("made by a restart")
                                  : "bred from ID " + std::to_string(history->Parent)) +
            (history->Image > 0 ? ", image " + std::to_string(history->Image) : std::string()));
  if (const auto& favorite = info.Lineage.Favorite)
    PrintLine("Favourite", "'" + favorite->Name + "' of collection '" + favorite->Collection + "'");
  PrintLine("Nodes", NodesText(genotype));
  PrintLine("Links", LinksText(genotype));
  PrintLine("MaxNodeDepth", std::to_string(genotype.MaxNodeDepth));
}

// Goes through the entries twice, first for the total in the headline and then to print them. An
// error from Open is not caught here and ends the command.
int PrintStore(const std::string& file) {
  TFavoritesStore store(file);
  store.Open();
  const std::vector<TFavoriteCollection> collections = store.Collections();
  int entryCount = 0;
  for (const TFavoriteCollection& collection : collections)
    entryCount += static_cast<int>(store.Entries(collection.Element).size());
  std::printf("%s: a favourites store of %s and %s\n", PrintableText(file).c_str(),
              Plural(static_cast<int>(collections.size()), "collection").c_str(),
              Plural(entryCount, "entry", "entries").c_str());
  TNEATPopulation population(nullptr);
  for (const TFavoriteCollection& collection : collections) {
    std::printf("%s\n", PrintableText(collection.Name).c_str());
    for (const TFavoriteEntry& entry : store.Entries(collection.Element)) {
      // A new genotype for each entry, so one that fails halfway leaves nothing behind for the
      // next. The failure's message takes the place of the counts and the list goes on.
      TGenotype genotype(&population);
      std::string genes;
      try {
        store.LoadEntry(entry.Element, genotype);
        genes = Plural(genotype.NodeList.Count(), "node") + ", " +
                Plural(genotype.ConnectList.Count(), "link");
      } catch (const std::exception& error) {
        genes = std::string("cannot be read: ") + error.what();
      }
      std::printf("  %s (Coords %s, Perlin Noise %s): %s\n", PrintableText(entry.Name).c_str(),
                  entry.Coords ? "on" : "off", entry.PerlinNoise ? "on" : "off",
                  PrintableText(genes).c_str());
    }
  }
  return 0;
}

// A store is an XML file whose root is Genotypes; its own reader says what
// is wrong with one that does not read.
bool IsStore(const std::string& file) {
  // A known picture format settles the answer from the first 12 bytes, without parsing the file as
  // XML.
  if (PictureFormatOf(TPictureFile(file).Read(0, 12)) != TPictureFormat::pfUnknown) return false;
  TXmlDocument document;
  // A file that does not parse is no error here: the answer is false, and RunInfo hands the file
  // to LoadGenotype instead.
  try {
    document.LoadFromFile(file);
  } catch (const EXmlError&) {
    return false;
  }
  return strcasecmp(document.Root().Name().c_str(), "Genotypes") == 0;
}

int RunInfo(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    if (argument == "--help" || argument == "-h") {
      std::fputs(InfoHelp, stdout);
      return 0;
    }
  }
  // The count is tested first, so arguments[0] exists. With position 0, rfind can match only at
  // the start; a file whose name begins with a dash has to be given as ./-name.
  if (arguments.size() != 1 || arguments[0].rfind("-", 0) == 0) {
    std::fprintf(stderr, "visaro-cli info: give one FILE (visaro-cli info --help)\n");
    return ExitUsage;
  }
  const std::string& file = arguments[0];
  RegisterAllTransferFunctions();
  if (IsStore(file)) return PrintStore(file);
  TNEATPopulation population(nullptr);
  TGenotype genotype(&population);
  TGenotypeSource source;
  source.GenotypeFile = file;
  // PrintNetwork takes the genotype by reference, and LoadGenotype fills it while the arguments
  // are evaluated, so the printing starts with the loaded network.
  PrintNetwork(file, LoadGenotype(source, genotype), genotype);
  return 0;
}

const TCliCommandRegistration InfoRegistration(
    "info", "tell what a picture, a network's XML file or a store holds", RunInfo);

}  // namespace
