// The checks of the picture fuzzer.
#include "uImageFiles.h"
#include "uPictureFuzzTargets.h"
#include "uPictureGenes.h"
#include "uStoreFuzzTargets.h"
#include "uXmlDocument.h"

namespace {

// Being noreturn lets GenesOf end in a catch block without returning a value.
[[noreturn]] void Finding(const std::string& what) {
  throw EFuzzFinding(what);
}

// Every gene without loss, to compare genotypes by.
std::string GenesOf(const TGenotype& genotype, const std::string& where) {
  try {
    return NetworkXml(genotype, TPictureOptions());
  } catch (const std::exception& error) {
    Finding(where + ": genes that were read cannot be written: " + error.what());
  }
}

// A dynamic_cast of a pointer gives null for another type instead of throwing, so the error's real
// class decides. Anything outside these four, std::bad_alloc for one, makes ReadPictureBytes
// report a finding.
bool IsReadersOwn(const std::exception& error) {
  return dynamic_cast<const EPictureGenesError*>(&error) ||
         dynamic_cast<const EXmlError*>(&error) || dynamic_cast<const EConvertError*>(&error) ||
         dynamic_cast<const EListError*>(&error);
}

// The network XML of what was read reads back to itself, as text and from
// a picture.
void CheckWritesAgain(const TGenotype& genotype, const TGenesInfo& info) {
  std::string text;
  try {
    text = NetworkXml(genotype, info.Options, info.Lineage);
  } catch (const std::exception& error) {
    Finding(std::string("genes that were read cannot be written: ") + error.what());
  }
  // One pixel is enough, since only the text carried in the picture is read back.
  const std::string picture = EncodeImage(TPixelBuffer(1, 1), TImageFileFormat::ifPNG, text);
  for (const auto& [bytes, where] : {std::pair{std::string_view(text), "the network XML"},
                                     std::pair{std::string_view(picture), "a picture"}}) {
    // A new population for each reading keeps the counters moved by the first from affecting the
    // second.
    TNEATPopulation population(nullptr);
    TGenotype again(&population);
    TGenesInfo read;
    try {
      read = ReadGenesFromBytes(bytes, where, again);
    } catch (const std::exception& error) {
      Finding(std::string(where) +
              " written from what was read does not read back: " + error.what() + "\n" + text);
    }
    // Written with the options and lineage just read, so a difference in those shows up as well as
    // one in the genes.
    const std::string second = NetworkXml(again, read.Options, read.Lineage);
    if (second != text)
      Finding(std::string(where) + " reads back different:\n" + text + "\nbecame\n" + second);
  }
}

}  // namespace

void ReadPictureBytes(std::string_view bytes) {
  PrepareStoreFuzzing();
  TNEATPopulation population(nullptr);
  TGenotype genotype(&population);
  // The genotype holds known genes before the input is read, so a refused reading that replaced
  // only part of them can be noticed.
  ReadGenesFromBytes(PreviousGenotype, "the previous genes", genotype);
  const std::string before = GenesOf(genotype, "the previous genes");
  const std::int32_t nextNode = population.NextNodeID;
  const std::int32_t nextInnovation = population.NextInnovation;
  TGenesInfo info;
  try {
    info = ReadGenesFromBytes(bytes, "the input", genotype);
  } catch (const std::exception& error) {
    if (!IsReadersOwn(error))
      Finding(std::string("refused with an error of another kind: ") + error.what());
    // Refusal must be all or nothing. The counters are compared too, because a reading could use
    // up IDs and still leave the genes as they were.
    if (GenesOf(genotype, "a refused input") != before || population.NextNodeID != nextNode ||
        population.NextInnovation != nextInnovation)
      Finding(std::string("a refused input changed the genotype or its population: ") +
              error.what());
    return;
  }
  CheckWritesAgain(genotype, info);
  try {
    const std::string without = WithoutPictureGenes(bytes);
    // Only pictures other than MP4 must get shorter; for MP4 and network XML it is enough that the
    // removal raises no error.
    if (info.Source == TGenesSource::gsPicture && info.PictureFormat != TPictureFormat::pfMP4 &&
        without.size() >= bytes.size())
      Finding("taking the genes out of a picture left it as long as it was");
  } catch (const EPictureGenesError& error) {
    Finding(std::string("genes that were read cannot be taken out: ") + error.what());
  }
}
