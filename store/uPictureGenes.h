// The genes a picture carries: its network without loss, the options it was
// drawn with, the program that wrote it and, where known, where it came
// from; and reading them back from a picture, a network's XML file, or the
// bytes or text of the clipboard.
//
// They are one small XML document, the network XML, in UTF-8:
//
//   <VisaroNetwork Format="1">
//     <Program>Visaro 0.1</Program>
//     <Options>
//       <UseColor>True</UseColor> <Coords>True</Coords> ...
//     </Options>
//     <Lineage>
//       <History Session="2" Generation="57" Number="12" Parent="56" Image="3"/>
//       <Favorite Collection="Landscapes" Name="Blue waves"/>
//     </Lineage>
//     <Genotype MaxNodeDepth="3"> every gene, as GenotypeToLosslessXML writes it </Genotype>
//   </VisaroNetwork>
//
// A reader ignores the elements and options it does not know, so that the
// genes a newer program wrote still open with what this one can draw.
// Pictures keep the document as uPictureGenesChunks.h says.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "uImageProgram.h"
#include "uNeatClasses.h"
#include "uPatternRenderer.h"
#include "uPictureGenesChunks.h"

// Everything besides the genes that decides the picture's pixels. Each
// member is one entry of the table in PictureGenesXml.cpp, which names it in
// the document; a new option is a member here and a line there, and its
// default must be what pictures written without it were drawn with.
struct TPictureOptions {
  TRenderOptions Render;
  // The population's ActivationIterations the picture was drawn with.
  int ActivationIterations = ImageActivationIterations;
};

// A grid of the history the picture's network was in.
struct THistoryLineage {
  std::int64_t Session = 0;
  // The recorded generation's ID, and its number in its session (1 for the
  // grid of a restart).
  std::int64_t Generation = 0;
  int Number = 0;
  // The ID of the generation it was bred from; 0 for a restart's grid.
  std::int64_t Parent = 0;
  // The image's place in the grid, from 1; 0 when not known.
  int Image = 0;
  bool operator==(const THistoryLineage&) const = default;
};

// The favourite the picture's network is.
struct TFavoriteLineage {
  std::string Collection;
  std::string Name;
  bool operator==(const TFavoriteLineage&) const = default;
};

struct TPictureLineage {
  std::optional<THistoryLineage> History;
  std::optional<TFavoriteLineage> Favorite;
  bool operator==(const TPictureLineage&) const = default;
};

enum class TGenesSource {
  // A picture's genes.
  gsPicture,
  // A network XML document, as pictures carry it.
  gsNetworkXml,
  // A Genotype element as the favourites store writes one (a file cut from
  // a store): rounded floats, enabled links only, input options as its
  // UseColor, Coords and PerlinNoise children say (Coords on by default).
  gsStoreElement,
};

// What was read besides the genotype.
struct TGenesInfo {
  TGenesSource Source = TGenesSource::gsNetworkXml;
  // For gsPicture.
  TPictureFormat PictureFormat = TPictureFormat::pfUnknown;
  TPictureOptions Options;
  // Options the genes name that this program does not know; ignored.
  std::vector<std::string> UnknownOptions;
  // "Visaro 0.1"; empty for a store element.
  std::string Program;
  TPictureLineage Lineage;
};

// Each option as the network XML names it and its value's text, in the
// document's order: for showing them.
std::vector<std::pair<std::string, std::string>> PictureOptionTexts(const TPictureOptions& options);

// "Visaro" and this program's version, as the genes name it.
std::string ProgramName();

// The network XML of the genotype (see above). Throws as
// GenotypeToLosslessXML does.
std::string NetworkXml(const TGenotype& genotype, const TPictureOptions& options,
                       const TPictureLineage& lineage = {});

// The options a window draws the genotype with: these render options and
// its population's ActivationIterations.
TPictureOptions PictureOptionsOf(const TGenotype& genotype, const TRenderOptions& render);

// Readers. Each replaces the genes of Genotype, which must belong to a
// population, as XMLToGenotype does, and leaves it and the population as
// they were when it fails. Failures name SourceName (or the file) and say
// what is wrong: EXmlError for text that does not parse, EConvertError and
// EListError for genes that do not fit (as XMLToGenotype), EPictureGenesError
// for damaged, oversized or unreadable genes or files, and ENoPictureGenes,
// without a name, for a picture that carries none.

// Network XML, or a store's Genotype element, as text in any encoding a
// store may have. A favourites store (root Genotypes) is refused.
TGenesInfo ReadNetworkXml(std::string_view text, const std::string& sourceName,
                          TGenotype& genotype);

// The bytes of a PNG, JPEG or WebP picture (its genes are found without
// decoding a pixel), or of a network XML file: what a drop, a paste or a
// file holds.
TGenesInfo ReadGenesFromBytes(std::string_view bytes, const std::string& sourceName,
                              TGenotype& genotype);

// The same for a file, of which a picture's chunks are read and nothing
// else; an XML file larger than MaxPictureGenesBytes is refused unread.
TGenesInfo ReadGenesFromFile(const std::string& fileName, TGenotype& genotype);
