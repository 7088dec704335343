// Species: grouping genotypes by relatedness, fitness sharing and culling.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

#include "uNEATRandom.h"
#include "uNEATStrFunctions.h"
#include "uNeatClasses.h"

namespace {
// A species stagnates after this many generations without a better champion.
constexpr int StagnationGenerations = 140;
constexpr double PopulationStagnationPunish = 0.001;
constexpr double SpeciesStagnationDivisor = 200;
constexpr double MinRelatednessLowest = 0.4;
constexpr double MinRelatednessHighest = 15.0;

// Truncates toward zero. A share that does not fit an Integer saturates
// instead of overflowing, so the range check after it still reports it.
std::int32_t TruncatedCount(double value) {
  if (std::isnan(value)) return 0;
  constexpr double highest = std::numeric_limits<std::int32_t>::max();
  constexpr double lowest = std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(std::clamp(std::trunc(value), lowest, highest));
}

bool BetterChampion(const TGenotype& candidate, const TGenotype& champion) {
  return candidate.Fitness > champion.Fitness ||
         (candidate.Fitness == champion.Fitness && candidate.GetSize() < champion.GetSize());
}
}  // namespace

TSpecies::TSpecies(TNEATPopulation* population) : NEATPopulation(population) {
  Color = Random(16777216);
}

TSpecies::~TSpecies() {
  if (DefiningMember) {
    try {
      DefiningMember->ClearGenes();
    } catch (...) {
      // The genotype's destructor frees what ClearGenes left behind.
    }
  }
}

void TSpecies::AddGenotype(TGenotype* genotype) {
  Genotypes.Add(genotype);
  if (!Champion || BetterChampion(*genotype, *Champion)) Champion = genotype;
}

void TSpecies::CalculateExpectedOffspring() {
  ExpectedOffspringCount = 0;
  if (DeadSpecies || Genotypes.Empty()) return;
  TNEATPopulation& population = *NEATPopulation;
  // The unrounded shares are summed, so the species keeps the fractions its
  // members' truncated counts lose.
  double sum = 0;
  if (population.SpeciesFitnessMethod == sfmAverageFitness) {
    const double averageFitness = population.TotalAdjustedFitness / population.PopulationSize;
    for (TGenotype* genotype : Genotypes) {
      const double share = genotype->AdjustedFitness / averageFitness;
      genotype->ExpectedOffspring = TruncatedCount(share);
      sum += share;
    }
  } else {
    NEATAssert(SpeciesPunish > 0, "SpeciesPunish can't be zero.", NEATUnitName);
    sum = Champion->Fitness * SpeciesPunish / population.TotalPunishedChampionFitness *
          population.PopulationSize;
  }
  ExpectedOffspringCount = TruncatedCount(sum);
  if (ExpectedOffspringCount > population.PopulationSize)
    throw EAssertionFailed(Format("ExpectedOffspringCount is too large, %d, max allowed is %d.",
                                  ExpectedOffspringCount, population.PopulationSize),
                           NEATUnitName);
}

void TSpecies::CullToSurvivalThreshold() {
  // Stable, so that members of equal fitness survive in the same order with
  // every standard library and a seed repeats its run everywhere.
  std::stable_sort(Genotypes.Items().begin(), Genotypes.Items().end(),
                   [](const TGenotype* a, const TGenotype* b) { return a->Fitness > b->Fitness; });
  // Plain double precision: 5 members x 0.4 is exactly 2, so 5 members keep 2.
  const double wanted = std::max(Genotypes.Count() * NEATPopulation->SurvivalThreshold(), 1.0);
  const auto keep = static_cast<std::size_t>(std::ceil(wanted));
  if (Genotypes.Items().size() > keep) Genotypes.Items().resize(keep);
  NEATAssert(!Genotypes.Empty(), "Species is emtpy", NEATUnitName);
  CalculateAdjustedFitnessSum();
}

void TSpecies::CalculateAdjustedFitnessSum() {
  NEATAssert(!Genotypes.Empty(), "Species is emtpy", NEATUnitName);
  AdjustedFitnessSum = 0;
  for (const TGenotype* genotype : Genotypes) AdjustedFitnessSum += genotype->AdjustedFitness;
}

TGenotype* TSpecies::SelectMember() {
  return NEATPopulation->FitnessProportionalSelect(Genotypes, AdjustedFitnessSum);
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

TSpecies* TNEATPopulation::FindSpecies(TGenotype& genotype) {
  // A dead species has no defining member left to compare with.
  auto accepts = [&](const TSpecies& species) {
    return species.DefiningMember &&
           genotype.CalculateRelatedness(*species.DefiningMember) < MinSpeciesRelatedness;
  };
  if (genotype.SpeciesHint && accepts(*genotype.SpeciesHint)) return genotype.SpeciesHint;
  for (TSpecies* species : SpeciesList) {
    if (!species->DeadSpecies && accepts(*species)) {
      genotype.SpeciesHint = species;
      return species;
    }
  }
  return nullptr;
}

void TNEATPopulation::AdjustMinSpeciesRelatedness() {
  if (SpeciesTargetCount <= 0) return;
  const int difference = std::abs(LiveSpeciesCount - SpeciesTargetCount);
  if (difference <= 2) return;
  double step = 0.1;
  if (difference > 5) step = 1.0;
  if (difference > 10) step = difference / 4.0;
  // More species than wanted: a wider threshold makes fewer, larger ones.
  if (LiveSpeciesCount > SpeciesTargetCount)
    MinSpeciesRelatedness += step;
  else
    MinSpeciesRelatedness -= step;
  MinSpeciesRelatedness =
      std::clamp(MinSpeciesRelatedness, MinRelatednessLowest, MinRelatednessHighest);
}

void TNEATPopulation::Speciate() {
  NEATAssert(BestIndividual != nullptr, "BestIndividual not assigned!", NEATUnitName);
  StartSpeciation();
  AssignGenotypesToSpecies();
  TSpecies* const bestSpecies = BestIndividual->SpeciesHint;
  const TSpecies* const runnerUp = RecordChampionHistory(bestSpecies);
  const bool stagnant = EndPopulationStagnation(*bestSpecies);
  ShareFitness(stagnant, runnerUp);
  for (TSpecies* species : SpeciesList) species->CalculateExpectedOffspring();
  CullLiveSpecies();
}

void TNEATPopulation::StartSpeciation() {
  ResetSpecies(false);
  TotalAdjustedFitness = 0;
  TotalPunishedChampionFitness = 0;
  // Still sees the count of the previous speciation.
  AdjustMinSpeciesRelatedness();
  LiveSpeciesCount = 0;
}

void TNEATPopulation::AssignGenotypesToSpecies() {
  // In list order: a later genotype may join a species an earlier one founded.
  for (TGenotype* genotype : *Genotypes) {
    TSpecies* species = FindSpecies(*genotype);
    if (!species) species = FoundSpecies(*genotype);
    genotype->SpeciesHint = species;
    species->AddGenotype(genotype);
  }
}

TSpecies* TNEATPopulation::FoundSpecies(const TGenotype& founder) {
  auto founded = std::make_unique<TSpecies>(this);
  founded->BirthGeneration = Generation;
  founded->LastImprovementGeneration = Generation;
  founded->SpeciesID = NextSpeciesID++;
  founded->DefiningMember = founder.Clone();
  TSpecies* species = founded.release();
  SpeciesList.Add(species);
  return species;
}

const TSpecies* TNEATPopulation::RecordChampionHistory(const TSpecies* bestSpecies) {
  // The runner-up is the best species besides the one of BestIndividual, and
  // survives a stagnation of the whole population. From the last species to
  // the first, so that on equal fitness the one met first, nearer the end, stays.
  TSpecies* runnerUp = nullptr;
  for (auto it = SpeciesList.Items().rbegin(); it != SpeciesList.Items().rend(); ++it) {
    TSpecies& species = **it;
    if (!species.Champion) continue;
    if (species.Champion->Fitness > species.OldChampionFitness)
      species.LastImprovementGeneration = Generation;
    species.OldChampionFitness = species.Champion->Fitness;
    if (&species != bestSpecies &&
        (!runnerUp || species.Champion->Fitness > runnerUp->Champion->Fitness))
      runnerUp = &species;
  }
  return runnerUp;
}

bool TNEATPopulation::EndPopulationStagnation(TSpecies& bestSpecies) {
  const bool stagnant =
      Generation - bestSpecies.LastImprovementGeneration >= StagnationGenerations + 1;
  // The stagnation lasts one speciation at a time.
  if (stagnant) bestSpecies.LastImprovementGeneration = Generation;
  return stagnant;
}

void TNEATPopulation::ShareFitness(bool stagnant, const TSpecies* runnerUp) {
  for (auto it = SpeciesList.Items().rbegin(); it != SpeciesList.Items().rend(); ++it) {
    TSpecies& species = **it;
    species.ExpectedOffspringCount = 0;
    species.MemberCount = species.Genotypes.Count();
    species.AdjustedFitnessSum = 0;
    species.FitnessSum = 0;
    species.SpeciesPunish = 1.0;
    if (stagnant && species.Champion != BestIndividual && &species != runnerUp)
      species.SpeciesPunish = PopulationStagnationPunish;
    if (species.Genotypes.Empty()) {
      BuryEmptySpecies(species);
      continue;
    }
    ++LiveSpeciesCount;
    if (species.Champion != BestIndividual &&
        Generation - species.LastImprovementGeneration > StagnationGenerations)
      species.SpeciesPunish = species.SpeciesPunish / SpeciesStagnationDivisor;
    TotalPunishedChampionFitness += species.Champion->Fitness * species.SpeciesPunish;
    ShareFitnessAmongMembers(species);
  }
}

void TNEATPopulation::BuryEmptySpecies(TSpecies& species) {
  // No genotype may keep pointing at a species that never takes members again.
  for (TGenotype* genotype : *Genotypes)
    if (genotype->SpeciesHint == &species) genotype->SpeciesHint = nullptr;
  species.DeadSpecies = true;
}

void TNEATPopulation::ShareFitnessAmongMembers(TSpecies& species) {
  const int memberCount = species.Genotypes.Count();
  for (TGenotype* genotype : species.Genotypes) {
    genotype->AdjustedFitness = genotype->AdjustedFitness * species.SpeciesPunish / memberCount;
    species.FitnessSum += genotype->Fitness;
    species.AdjustedFitnessSum += genotype->AdjustedFitness;
    TotalAdjustedFitness += genotype->AdjustedFitness;
  }
}

void TNEATPopulation::CullLiveSpecies() {
  // Only the survivors are parents, so the total is summed over them again.
  TotalAdjustedFitness = 0;
  for (auto it = SpeciesList.Items().rbegin(); it != SpeciesList.Items().rend(); ++it) {
    TSpecies& species = **it;
    if (species.DeadSpecies) continue;
    species.CullToSurvivalThreshold();
    TotalAdjustedFitness += species.AdjustedFitnessSum;
  }
}
