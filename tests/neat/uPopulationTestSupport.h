// What the population's tests share: a platform that counts what the engine
// asks of it, a fitness monitor that writes down every call it receives, and
// generations written as text.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "uGenotypeText.h"
#include "uNEATPlatform.h"
#include "uNEATStrFunctions.h"
#include "uNeatClasses.h"

// Writes every call, in order, to a log that outlives it.
class TRecordingMonitor : public TfrmFitnessMonitorBase {
 public:
  TRecordingMonitor(TComponent* owner, std::vector<std::string>& log)
      : TfrmFitnessMonitorBase(owner), FLog(log) {}
  ~TRecordingMonitor() override { FLog.push_back("Destroyed"); }

  void SetTargetFitness(double value) override {
    FLog.push_back(Format("SetTargetFitness(%f)", value));
  }
  void SetRunning(bool value) override {
    FLog.push_back(value ? "SetRunning(true)" : "SetRunning(false)");
  }
  void ResetStatistics() override { FLog.push_back("ResetStatistics"); }
  void GenerationEvaluated() override {
    FLog.push_back(Format("GenerationEvaluated(%d)", Population->Generation));
  }

 private:
  std::vector<std::string>& FLog;
};

class TRecordingPlatform : public TNEATPlatform {
 public:
  // The monitor's calls and the platform's own (creation, showing).
  std::vector<std::string> Log;
  bool ProvidesMonitor = true;
  int ProcessMessagesCount = 0;
  int PriorityLowered = 0;
  // Terminating() turns true once ProcessMessages has run this often.
  int TerminateAfterMessages = -1;
  std::function<void()> OnProcessMessages;

  void ProcessMessages() override {
    ++ProcessMessagesCount;
    if (OnProcessMessages) OnProcessMessages();
  }
  bool Terminating() override {
    return TerminateAfterMessages >= 0 && ProcessMessagesCount >= TerminateAfterMessages;
  }
  void LowerPriorityToIdle() override { ++PriorityLowered; }
  TfrmFitnessMonitorBase* CreateFitnessMonitor(TNEATPopulation& population) override {
    if (!ProvidesMonitor) return nullptr;
    Log.push_back("Create");
    return new TRecordingMonitor(&population, Log);
  }
  void ShowFitnessMonitor(TfrmFitnessMonitorBase& monitor) override {
    Log.push_back(monitor.Population ? "Show" : "Show without population");
  }
};

// Makes the genotypes written as text the current generation, the way a
// breeding does: the current one becomes OldGenotypes (species may still
// refer to it) and the one before is freed.
inline void SetGeneration(TNEATPopulation& population, const std::vector<std::string>& texts) {
  population.SwapGenotypeLists();
  if (!population.Genotypes->Empty()) population.PopulationSize = population.Genotypes->Count();
  population.ClearGenotypes();
  population.PopulationSize = static_cast<int>(texts.size());
  for (const std::string& text : texts)
    population.Genotypes->Add(GenotypeFromText(population, text).release());
}

// Hands out these fitness values in list order, one per genotype.
inline void AssignFitness(TNEATPopulation& population, std::vector<double> values) {
  population.OnCalculateFitness = [values](TNEATPopulation& evaluated, TGenotype&) {
    return values.at(static_cast<std::size_t>(evaluated.CurrentGenotypeIndex));
  };
}
