// Species: grouping genotypes by relatedness, fitness sharing and culling.
#include "uNEATRandom.h"
#include "uNeatClasses.h"

TSpecies::TSpecies(TNEATPopulation* population) : NEATPopulation(population) { Color = Random(16777216); }

TSpecies::~TSpecies() {
  if (DefiningMember) {
    try {
      DefiningMember->ClearGenes();
    } catch (...) {
      // The genotype's destructor frees what ClearGenes left behind.
    }
  }
}

void TNEATPopulation::ResetSpecies(bool freeAll) {
  if (freeAll) {
    for (TSpecies* species : SpeciesList) delete species;
    SpeciesList.Clear();
    return;
  }
  for (TSpecies* species : SpeciesList) {
    if (species->DefiningMember) {
      species->DefiningMember->ClearGenes();
      species->DefiningMember.reset();
    }
    if (species->Champion)
      species->DefiningMember = species->Champion->Clone();
    else if (!species->Genotypes.Empty())
      species->DefiningMember = species->Genotypes[0]->Clone();
    species->Champion = nullptr;
    species->Genotypes.Clear();
  }
}
