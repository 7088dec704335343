// What a picture a window wrote carries, for the tests that the windows'
// saves and exports keep the network they drew.
#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "uNeatClasses.h"
#include "uPatternRenderer.h"
#include "uPictureGenes.h"

struct TCarriedGenes {
  // As ExactGenesText writes them: every bit of every float.
  std::string Genes;
  // As PictureOptionTexts names them.
  std::vector<std::pair<std::string, std::string>> Options;
  TPictureLineage Lineage;
  bool operator==(const TCarriedGenes&) const = default;
};

void PrintTo(const TCarriedGenes& genes, std::ostream* out);

// The genes the file carries, read into a population of their own; throws
// when it carries none.
TCarriedGenes CarriedGenes(const std::string& fileName);

// What a picture of Genotype drawn with these options should carry.
TCarriedGenes GenesOfPicture(const TGenotype& genotype, const TRenderOptions& options,
                             const TPictureLineage& lineage = {});
