// Unattended evolutionary runs.
#include "uNEATPlatform.h"
#include "uNeatClasses.h"

void TNEATPopulation::StartRun(int runCount, bool resetStatistics) {
  // StopRun clears Running at once, while the stopped batch still finishes
  // its generation below us; a batch started in that moment would free the
  // genotypes that generation is evaluating.
  if (Running || FStartRunActive) return;
  Stopped = false;
  int runsDone = 0;
  Running = true;
  FStartRunActive = true;
  auto finish = [this] {
    FStartRunActive = false;
    Running = false;
    if (UseFitnessMonitor && FitnessMonitor) FitnessMonitor->SetRunning(false);
  };
  try {
    if (OnBeforeStartRun) OnBeforeStartRun(this);
    if (UseFitnessMonitor) {
      CreateFitnessMonitor();
      if (FitnessMonitor) {
        if (resetStatistics) FitnessMonitor->ResetStatistics();
        FitnessMonitor->SetRunning(true);
      }
    }
    while (!Stopped && !NEATPlatform().Terminating()) {
      ExecuteRun();
      ++runsDone;
      if (runCount > 0 && runsDone >= runCount) StopRun();
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

void TNEATPopulation::ExecuteRun() {
  EvaluationCount = 0;
  NEATPlatform().LowerPriorityToIdle();
  PreviousBestFitness = -1.0;
  Generation = 0;
  NextSpeciesID = 0;
  // Every run adjusts the species threshold from the same start.
  if (SpeciesTargetCount > 0) MinSpeciesRelatedness = 2.2;
  ClearInnovations();
  CreateInitialPopulation();
  EvaluateGeneration();
  while (!Stopped && !NEATPlatform().Terminating() && Generation < GenerationsToRun &&
         !TargetFitnessReached()) {
    ++Generation;
    PreviousBestFitness = BestIndividual->Fitness;
    BreedNextGeneration();
    EvaluateGeneration();
  }
}

void TNEATPopulation::StopRun() {
  Stopped = true;
  Running = false;
  if (UseFitnessMonitor && FitnessMonitor) FitnessMonitor->SetRunning(false);
  if (OnAfterRunStopped) OnAfterRunStopped(this);
}

void TNEATPopulation::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (component && component == Owner() && operation == opRemove) StopRun();
}
