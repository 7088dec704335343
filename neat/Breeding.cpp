// Selection and reproduction: the next generation from the evaluated one.
#include <memory>
#include <vector>

#include "uNEATRandom.h"
#include "uNeatClasses.h"

namespace {
// Chance that a species champion keeps its slot unchanged outside speciation.
constexpr double ChampionCopyChance = 0.5;
// Share of crossovers of two different parents that only touch the weights.
constexpr double WeightOnlyCrossoverShare = 0.2;
// In species breeding, the chance and size of a tournament over the whole
// parent generation for the second parent: rare mating between species.
constexpr double InterspeciesMatingChance = 0.001;
constexpr int InterspeciesTournamentSize = 14;
// A species needs more members than this for its champion to be copied unchanged.
constexpr int ChampionCopyMinMembers = 4;

// The crossover rule: the fitter parent is the mother (on equal fitness the
// second one), and the child is mutated unless it is a real mix of two
// parents that chance leaves alone.
std::unique_ptr<TGenotype> CrossoverChild(TNEATPopulation& population, TGenotype* first,
                                          TGenotype* second) {
  auto child = std::make_unique<TGenotype>(&population);
  TGenotype* mother = first->Fitness > second->Fitness ? first : second;
  TGenotype* father = mother == first ? second : first;
  child->Crossover(mother, father);
  if (first == second) {
    child->Mutate();
  } else if (Random() < WeightOnlyCrossoverShare) {
    // The second draw is made only for parents of equal fitness.
    if (first->Fitness == second->Fitness && Random() <= population.ConnectionWeightMutationChance)
      for (TConnect* connect : child->ConnectList) connect->MutateWeight();
  } else if (population.MutateCrossed || child->IsIdentical(*first)) {
    child->Mutate();
  }
  return child;
}

// The mutation-only rule.
std::unique_ptr<TGenotype> MutatedCopy(const TGenotype& parent) {
  auto child = parent.Clone();
  child->Mutate();
  return child;
}

// A refused child's new links are in this breeding's registry, which later
// links are matched against: they leave it before the child goes, and its
// genes go back to the cache.
void Discard(TNEATPopulation& population, std::unique_ptr<TGenotype> child) {
  std::erase_if(population.InnovationList.Items(),
                [&](const TConnect* connect) { return connect->Genotype == child.get(); });
  child->ClearGenes();
}

// Breed's child, bred again while the population's OnAcceptChild refuses it.
template <class TBreed>
std::unique_ptr<TGenotype> AcceptedChild(TNEATPopulation& population, TBreed breed) {
  std::unique_ptr<TGenotype> child = breed();
  if (!population.OnAcceptChild) return child;
  for (int retry = 0; retry < population.ChildRetryLimit; ++retry) {
    child->PreparePhenotype();
    if (population.OnAcceptChild(*child)) break;
    Discard(population, std::move(child));
    child = breed();
  }
  return child;
}

void AddChild(TGenotypeList& children, std::unique_ptr<TGenotype> child) {
  child->PreparePhenotype();
  children.Add(child.release());
}
}  // namespace

void TNEATPopulation::BreedNextGeneration() {
  // The evaluated generation becomes the parents; the one before goes.
  SwapGenotypeLists();
  try {
    ClearGenotypes();
    if (SelectionType == stSpecies) {
      BreedBySpecies();
      return;
    }
    const TGenotypeList& parents = *OldGenotypes;
    for (int slot = 0; slot < PopulationSize; ++slot) {
      TGenotype* parent = parents[slot];
      const TSpecies* species = FindSpecies(*parent);
      std::unique_ptr<TGenotype> child;
      if (parent == BestIndividual) {
        child = parent->Clone();
      } else if (species && parent == species->Champion && Random() <= ChampionCopyChance) {
        child = parent->Clone();
      } else {
        child = AcceptedChild(*this, [&] {
          if (Random() > ReproduceMutateRate) {
            TGenotype* first = SelectParent(slot, nullptr);
            TGenotype* second = SelectParent(slot, first);
            return CrossoverChild(*this, first, second);
          }
          return MutatedCopy(*SelectParent(slot, nullptr));
        });
      }
      AddChild(*Genotypes, std::move(child));
    }
  } catch (...) {
    // A half-bred generation is neither the parents nor their children: the
    // children made so far go, and the evaluated generation stays the
    // population, so that breeding can be tried again.
    Genotypes->DestroyAll();
    SwapGenotypeLists();
    throw;
  }
}

void TNEATPopulation::BreedBySpecies() {
  for (TSpecies* species : SpeciesList) {
    if (species->DeadSpecies || species->ExpectedOffspringCount == 0) continue;
    if ((species->MemberCount > ChampionCopyMinMembers || species->Champion == BestIndividual) &&
        species->ExpectedOffspringCount > 0) {
      --species->ExpectedOffspringCount;
      AddChild(*Genotypes, species->Champion->Clone());
    }
    while (species->ExpectedOffspringCount > 0) {
      --species->ExpectedOffspringCount;
      AddChild(*Genotypes, AcceptedChild(*this, [&] {
        if (Random() > ReproduceMutateRate) {
          TGenotype* first = species->SelectMember();
          TGenotype* second =
              Random() <= InterspeciesMatingChance
                  ? TournamentSelect(*OldGenotypes, InterspeciesTournamentSize, nullptr)
                  : species->SelectMember();
          return CrossoverChild(*this, first, second);
        }
        return MutatedCopy(*species->SelectMember());
      }));
    }
  }
  // The truncated offspring counts leave a few slots; they go to mutated
  // copies of the children made so far, by the fitness they inherited.
  while (Genotypes->Count() < PopulationSize)
    AddChild(*Genotypes, MutatedCopy(*FitnessProportionalSelect(*Genotypes, TotalAdjustedFitness)));
}

TGenotype* TNEATPopulation::SelectParent(int slot, TGenotype* exclude) {
  switch (SelectionType) {
    case stFitProp:
      return FitnessProportionalSelect(*OldGenotypes, TotalAdjustedFitness);
    case stTournament:
      return TournamentSelect(*OldGenotypes, TournamentSize, exclude);
    case stLocalTournament:
      return LocalTournamentSelect(slot, exclude);
    case stSpecies:
      break;
  }
  throw EAssertionFailed("SelectParent is not used with species selection!", NEATUnitName);
}

TGenotype* TNEATPopulation::FitnessProportionalSelect(const TGenotypeList& list, double total) {
  NEATAssert(!list.Empty(), "GenotypeList can't be empty!", NEATUnitName);
  double remainder = Random() * total;
  if (!(remainder > 0)) remainder = 1.0;
  bool anyPositive = false;
  for (const TGenotype* genotype : list) anyPositive = anyPositive || genotype->AdjustedFitness > 0;
  // Nothing could ever use up the remainder: the first draw stands.
  if (!anyPositive) return list[Random(list.Count())];
  TGenotype* chosen = list[0];
  while (remainder > 0) {
    chosen = list[Random(list.Count())];
    remainder -= chosen->AdjustedFitness;
  }
  return chosen;
}

TGenotype* TNEATPopulation::TournamentSelect(const TGenotypeList& list, int size,
                                             TGenotype* exclude) {
  NEATAssert(!list.Empty(), "There are no genotypes in the list!", NEATUnitName);
  TGenotype* best = nullptr;
  for (int draw = 0; draw < size; ++draw) {
    TGenotype* candidate = list[Random(list.Count())];
    if (candidate != exclude && (!best || candidate->AdjustedFitness > best->AdjustedFitness))
      best = candidate;
  }
  return best ? best : list[0];
}

TGenotype* TNEATPopulation::LocalTournamentSelect(int slot, TGenotype* exclude) {
  TGenotype* best = nullptr;
  for (int draw = 0; draw < TournamentSize; ++draw) {
    // A window of TournamentRange slots around Slot on a ring of the population.
    int candidateSlot = Random(TournamentRange) + slot - TournamentRange / 2;
    if (candidateSlot >= PopulationSize) candidateSlot -= PopulationSize;
    if (candidateSlot < 0) candidateSlot += PopulationSize;
    TGenotype* candidate = (*OldGenotypes)[candidateSlot];
    if (candidate != exclude && (!best || candidate->Fitness > best->Fitness)) best = candidate;
  }
  return best ? best : (*OldGenotypes)[slot];
}
