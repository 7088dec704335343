/*
 * Puts the genes, options and lineage of a picture file, and those expected of a genotype and its
 * render options, into the same form, so that a test can compare the two with ==.
 */
#include "uCarriedGenes.h"
#include "uGenotypeText.h"

// GoogleTest finds this by argument-dependent lookup when it prints a value.
void PrintTo(const TCarriedGenes& genes, std::ostream* out) {
  *out << "options:";
  for (const auto& [name, value] : genes.Options) *out << ' ' << name << '=' << value;
  if (genes.Lineage.Favorite)
    *out << "; favourite " << genes.Lineage.Favorite->Collection << '/'
         << genes.Lineage.Favorite->Name;
  if (genes.Lineage.History) *out << "; history generation " << genes.Lineage.History->Generation;
  *out << "\n" << genes.Genes;
}

TCarriedGenes CarriedGenes(const std::string& fileName) {
  // Declared before the genotype built on it, and so destroyed after it.
  TNEATPopulation population(nullptr);
  TGenotype genotype(&population);
  const TGenesInfo info = ReadGenesFromFile(fileName, genotype);
  return {ExactGenesText(genotype), PictureOptionTexts(info.Options), info.Lineage};
}

TCarriedGenes GenesOfPicture(const TGenotype& genotype, const TRenderOptions& options,
                             const TPictureLineage& lineage) {
  return {ExactGenesText(genotype), PictureOptionTexts(PictureOptionsOf(genotype, options)),
          lineage};
}
