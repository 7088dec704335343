// The population component: generations, evaluation and the best individual.
#include <cmath>
#include <exception>
#include <vector>

#include "uNEATPlatform.h"
#include "uNEATStrFunctions.h"
#include "uNeatClasses.h"

// Deletes every genotype even when clearing some of them throws, and returns the first exception
// instead of throwing it, so that each caller decides whether to pass it on.
std::exception_ptr TGenotypeList::DestroyAll() noexcept {
  std::vector<TGenotype*> genotypes;
  // The list is emptied before the first deletion, so code that runs during the clean-up can't
  // reach a deleted genotype through it.
  genotypes.swap(Items());
  std::exception_ptr failure;
  for (TGenotype* genotype : genotypes) {
    try {
      genotype->ClearGenes();
    } catch (...) {
      // The genotype's destructor frees whatever ClearGenes left behind.
      if (!failure) failure = std::current_exception();
    }
    delete genotype;
  }
  return failure;
}

TNEATPopulation::TNEATPopulation(TComponent* owner) : TComponent(owner) {
  TournamentRange = 2 * TournamentSize;
  InnovationList.Duplicates = dupAccept;
}

TNEATPopulation::~TNEATPopulation() {
  try {
    if (!Stopped) StopRun();
  } catch (...) {
    // A handler of OnAfterRunStopped must not keep the population alive.
  }
  // InnovationList points at links that belong to the genotypes, so the registries are cleared
  // while those links still exist.
  ClearInnovations();
  ClearSplitInnovations();
  // The returned failures are dropped here, since an exception that leaves a destructor ends the
  // program.
  Genotypes->DestroyAll();
  OldGenotypes->DestroyAll();
  ResetSpecies(true);
}

void TNEATPopulation::ClearGenotypes() {
  ClearInnovations();
  ClearSplitInnovations();
  NEATAssert(Genotypes->Empty() || Genotypes->Count() == PopulationSize,
             "Genotypes have dissappeared!", NEATUnitName);
  // By the time this throws, all genotypes are deleted and the list is empty.
  if (std::exception_ptr failure = Genotypes->DestroyAll()) std::rethrow_exception(failure);
}

void TNEATPopulation::CreateInitialPopulation() {
  ClearGenotypes();
  ResetSpecies(true);
  for (int i = 0; i < PopulationSize; ++i) {
    auto genotype = std::make_unique<TGenotype>(this);
    genotype->BuildInitialNetwork(InputNodeCount, OutputNodeCount);
    // Numbering continues from the genes of the first network: 5 nodes and 6 links set NextNodeID
    // to 5 and NextInnovation to 6. This happens before the handler runs, so genes it adds with
    // new numbers start from there.
    if (i == 0) {
      NextNodeID = genotype->NodeList.Count();
      NextInnovation = genotype->ConnectList.Count();
    }
    if (OnPrepareInitialGenotype) OnPrepareInitialGenotype(*this, *genotype);
    // Until this point the unique_ptr frees the genotype if the build or the handler throws.
    // Afterwards the list is responsible for it, which also covers a failure in PreparePhenotype.
    TGenotype* added = genotype.release();
    Genotypes->Add(added);
    added->PreparePhenotype();
  }
}

// Scores the genotypes in list order while keeping the totals and the best one up to date, then
// groups them into species if that selection is chosen, and reports last. An exception part way
// leaves the totals and BestIndividual covering only the genotypes handled so far.
void TNEATPopulation::EvaluateGeneration() {
  NEATAssert(static_cast<bool>(OnCalculateFitness), "You must assign a OnCalculateFitness event!",
             NEATUnitName);
  BestIndividual = nullptr;
  TotalFitness = 0;
  TotalAdjustedFitness = 0;
  for (int i = 0; i < Genotypes->Count(); ++i) {
    TGenotype& genotype = *(*Genotypes)[i];
    CurrentGenotypeIndex = i;
    genotype.Fitness = OnCalculateFitness(*this, genotype);
    ++EvaluationCount;
    // Not NEATAssert: the message would be formatted for every genotype.
    if (!(genotype.Fitness >= 0))
      throw EAssertionFailed(
          Format("Fitness MUST be zero or above, %f is not a valid fitness.!", genotype.Fitness),
          NEATUnitName);
    // Starts out equal to the raw fitness. Speciate later divides it among the members of a
    // species and sums the total afresh.
    genotype.AdjustedFitness = genotype.Fitness;
    TotalFitness += genotype.Fitness;
    TotalAdjustedFitness += genotype.Fitness;
    // On equal fitness the smaller genotype wins: with fitness 4 each, size 9 replaces size 12. If
    // the sizes match too, the earlier one stays.
    if (!BestIndividual || genotype.Fitness > BestIndividual->Fitness ||
        (genotype.Fitness == BestIndividual->Fitness &&
         genotype.GetSize() < BestIndividual->GetSize()))
      BestIndividual = &genotype;
    NEATPlatform().ProcessMessages();
    if (NEATPlatform().Terminating()) throw EAbort();
  }
  // Speciate divides by sums and averages of fitness, so a generation that scored zero throughout
  // has to stop before it.
  if (!(TotalFitness > 0)) throw EUserSlip("At least one genotype must have a fitness > 0!", NEATUnitName);
  if (SelectionType == stSpecies) Speciate();
  ShowBestIndividual();
  if (FitnessMonitor) FitnessMonitor->GenerationEvaluated();
}

void TNEATPopulation::ShowBestIndividual() {
  NEATAssert(BestIndividual != nullptr, "BestIndividual not assigned!", NEATUnitName);
  if (OnShowBestIndividual) {
    // A NaN on either side compares unequal, yet counts as no difference.
    const bool different = !std::isnan(PreviousBestFitness) &&
                           !std::isnan(BestIndividual->Fitness) &&
                           PreviousBestFitness != BestIndividual->Fitness;
    OnShowBestIndividual(*this, *BestIndividual, different);
  }
  NEATPlatform().ProcessMessages();
}

bool TNEATPopulation::TargetFitnessReached() const {
  return BestIndividual && BestIndividual->Fitness >= TargetFitness;
}

// Uses the raw total gathered by EvaluateGeneration, not the shared fitness, so it reflects the
// latest evaluation.
double TNEATPopulation::AverageFitness() const {
  return Genotypes->Empty() ? 0 : TotalFitness / Genotypes->Count();
}

double TNEATPopulation::AverageSize() const {
  if (Genotypes->Empty()) return 0;
  long long sizeSum = 0;
  for (const TGenotype* genotype : *Genotypes) sizeSum += genotype->GetSize();
  return static_cast<double>(sizeSum) / Genotypes->Count();
}

// An existing monitor is kept on repeated calls. The platform may return none, in which case the
// run goes on and EvaluateGeneration skips its notification.
void TNEATPopulation::CreateFitnessMonitor() {
  if (!UseFitnessMonitor || FitnessMonitor) return;
  FitnessMonitor = NEATPlatform().CreateFitnessMonitor(*this);
  if (!FitnessMonitor) return;
  // The population frees its monitor, whoever the host made its owner.
  if (FitnessMonitor->Owner() != this) InsertComponent(FitnessMonitor);
  FitnessMonitor->Population = this;
  NEATPlatform().ShowFitnessMonitor(*FitnessMonitor);
  FitnessMonitor->SetTargetFitness(TargetFitness);
}
