// Batch runs: the run loops, their flags and counters, stopping, failures
// inside a run, and the calls the fitness monitor receives.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "uGenotypeText.h"
#include "uNeatClasses.h"
#include "uPopulationTestSupport.h"

namespace {

using TStrings = std::vector<std::string>;

// Fixture with one population whose fitness handler gives 1.0 to every genotype. A target of 100
// is then out of reach, so by default a run ends after generation 3, which makes four generations
// of 7 evaluations. Tests steer a run from inside through OnEvaluation and read the outcome from
// the counters and the platform's log.
class BatchRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDecimalSeparator('.');
    Population.PopulationSize = 7;
    Population.InputNodeCount = 3;
    Population.GenerationsToRun = 3;
    Population.TargetFitness = 100;
    Population.OnCalculateFitness = [this](TNEATPopulation& population, TGenotype&) {
      // A run counts as started once the first genotype of generation 0 is evaluated, so a batch
      // that fails before that leaves the counter alone. Counting comes before the hook, so
      // OnEvaluation already sees the current run included.
      if (population.Generation == 0 && population.CurrentGenotypeIndex == 0) ++RunsStarted;
      if (OnEvaluation) OnEvaluation(population);
      return 1.0;
    };
    Population.OnBeforeStartRun = [this](TComponent* sender) {
      EXPECT_EQ(sender, &Population);
      ++BeforeStartRunCount;
    };
    Population.OnAfterRunStopped = [this](TComponent* sender) {
      EXPECT_EQ(sender, &Population);
      ++AfterRunStoppedCount;
    };
  }

  // The monitor's calls only, without the platform's creation and showing.
  TStrings MonitorCalls() const {
    TStrings calls;
    for (const std::string& entry : Platform.Log)
      if (entry != "Create" && entry != "Show") calls.push_back(entry);
    return calls;
  }

  TRecordingPlatform Platform;
  TInstalledPlatform Installed{Platform};
  TSeededRandom Seed{31337};
  int RunsStarted = 0;
  int BeforeStartRunCount = 0;
  int AfterRunStoppedCount = 0;
  std::function<void(TNEATPopulation&)> OnEvaluation;
  // Declared last and so destroyed first: its destructor can still call OnAfterRunStopped, which
  // writes to a counter above, while the counters and the installed platform exist.
  TTestPopulation Population;
};

TEST_F(BatchRunTest, RunCountRunsThatOftenThenStops) {
  for (TSelectionType selection : {stSpecies, stFitProp, stTournament, stLocalTournament}) {
    RunsStarted = BeforeStartRunCount = AfterRunStoppedCount = Platform.PriorityLowered = 0;
    Population.SelectionType = selection;
    Population.StartRun(2, true);
    EXPECT_EQ(RunsStarted, 2);
    EXPECT_EQ(BeforeStartRunCount, 1);
    EXPECT_EQ(AfterRunStoppedCount, 1);
    EXPECT_TRUE(Population.Stopped);
    EXPECT_FALSE(Population.Running);
    // Generation holds the number of the last evaluated generation, not a count: 3 after
    // generations 0 to 3.
    EXPECT_EQ(Population.Generation, 3);
    // Every generation's genotypes were asked once: 4 generations per run.
    EXPECT_EQ(Population.EvaluationCount, 4 * 7);
    EXPECT_EQ(Platform.PriorityLowered, 2);
  }
}

TEST_F(BatchRunTest, RunCountZeroOrBelowRunsUntilStopped) {
  for (int runCount : {0, -1}) {
    RunsStarted = 0;
    OnEvaluation = [&](TNEATPopulation& population) {
      // Stops in generation 1 of the third run, so the two runs before it must have ended by
      // themselves and been followed by another.
      if (RunsStarted == 3 && population.Generation == 1 && population.CurrentGenotypeIndex == 0)
        population.StopRun();
    };
    Population.StartRun(runCount, true);
    EXPECT_EQ(RunsStarted, 3) << runCount;
    // The stopped run still finished the generation it was evaluating.
    EXPECT_EQ(Population.Generation, 1);
  }
}

TEST_F(BatchRunTest, StartRunWhileRunningReturnsAtOnce) {
  OnEvaluation = [&](TNEATPopulation& population) {
    EXPECT_TRUE(population.Running);
    population.StartRun(5, true);
  };
  Population.StartRun(1, true);
  EXPECT_EQ(BeforeStartRunCount, 1);
  EXPECT_EQ(RunsStarted, 1);
}

TEST_F(BatchRunTest, StartRunRightAfterAStopWaitsForTheStoppedBatchToEnd) {
  // StopRun clears Running at once; a second batch started from inside the
  // generation still being evaluated would free its genotypes.
  OnEvaluation = [&](TNEATPopulation& population) {
    if (population.Generation == 1 && population.CurrentGenotypeIndex == 2) {
      population.StopRun();
      EXPECT_FALSE(population.Running);
      population.StartRun(1, true);
    }
  };
  Population.StartRun(-1, true);
  // The inner request is dropped, not queued: after the outer call returns there has still been
  // one start and one run.
  EXPECT_EQ(BeforeStartRunCount, 1);
  EXPECT_EQ(RunsStarted, 1);
  EXPECT_EQ(Population.Genotypes->Count(), 7);
}

TEST_F(BatchRunTest, RunsEndAtTheTargetOrAfterGenerationsToRun) {
  struct TCase {
    double Target;
    int GenerationsToRun;
    int FinalGeneration;
  };
  // A fitness of 1 ends the run both when it equals the target and when it exceeds it.
  // GenerationsToRun 0 still evaluates generation 0, and 2 gives generations 0, 1 and 2.
  const TCase cases[] = {{1.0, 3, 0}, {0.5, 3, 0}, {100, 0, 0}, {100, 2, 2}};
  for (const TCase& testCase : cases) {
    RunsStarted = 0;
    Population.TargetFitness = testCase.Target;
    Population.GenerationsToRun = testCase.GenerationsToRun;
    Population.StartRun(3, true);
    EXPECT_EQ(RunsStarted, 3);
    EXPECT_EQ(Population.Generation, testCase.FinalGeneration);
    // The counter covers the last run alone: in the fourth case it is 3 * 7 = 21, although three
    // runs made 63 evaluations.
    EXPECT_EQ(Population.EvaluationCount, (testCase.FinalGeneration + 1) * 7);
  }
}

TEST_F(BatchRunTest, EveryRunStartsFromFreshCounters) {
  Population.SelectionType = stSpecies;
  Population.SpeciesTargetCount = 4;
  Population.MinSpeciesRelatedness = 9;
  std::vector<double> previousBest;
  OnEvaluation = [&](TNEATPopulation& population) {
    if (population.CurrentGenotypeIndex != 0) return;
    previousBest.push_back(population.PreviousBestFitness);
    if (population.Generation == 0) {
      EXPECT_EQ(population.NextSpeciesID, 0);
      EXPECT_EQ(population.SpeciesList.Count(), 0);
      EXPECT_DOUBLE_EQ(population.MinSpeciesRelatedness, 2.2);
    }
  };
  Population.StartRun(2, true);
  // One entry per generation, four for each run: -1 before anything was evaluated, then the
  // constant best of 1. The second -1 shows that the first run's best is not carried over.
  EXPECT_EQ(previousBest, (std::vector<double>{-1, 1, 1, 1, -1, 1, 1, 1}));
  EXPECT_EQ(Platform.PriorityLowered, 2);
}

TEST_F(BatchRunTest, MonitorHearsTheBatchInOrder) {
  Population.UseFitnessMonitor = true;
  Population.TargetFitness = 3.9;
  Population.GenerationsToRun = 2;
  Population.StartRun(1, true);
  // The two closing SetRunning(false) calls come from StopRun and from the end of the batch; a
  // batch that ends by an exception makes just the second.
  EXPECT_EQ(Platform.Log,
            (TStrings{"Create", "Show", "SetTargetFitness(3.90)", "ResetStatistics",
                      "SetRunning(true)", "GenerationEvaluated(0)", "GenerationEvaluated(1)",
                      "GenerationEvaluated(2)", "SetRunning(false)", "SetRunning(false)"}));

  // A second batch keeps the window and, without a reset, the statistics.
  Platform.Log.clear();
  Population.GenerationsToRun = 0;
  Population.StartRun(2, false);
  // The target is sent when the monitor is created, so it does not appear again. Two runs of one
  // generation each report generation 0 twice, with no SetRunning between them.
  EXPECT_EQ(Platform.Log,
            (TStrings{"SetRunning(true)", "GenerationEvaluated(0)", "GenerationEvaluated(0)",
                      "SetRunning(false)", "SetRunning(false)"}));
}

TEST_F(BatchRunTest, WithoutMonitorNoWindowIsMadeOrCalled) {
  Population.UseFitnessMonitor = false;
  Population.StartRun(1, true);
  EXPECT_EQ(Population.FitnessMonitor, nullptr);
  EXPECT_TRUE(Platform.Log.empty());
}

TEST_F(BatchRunTest, StopRunTellsTheMonitorOnlyWhenOneIsUsed) {
  Population.StopRun();
  EXPECT_EQ(AfterRunStoppedCount, 1);
  EXPECT_TRUE(Platform.Log.empty());
  Population.UseFitnessMonitor = true;
  Population.CreateFitnessMonitor();
  Population.StopRun();
  EXPECT_EQ(MonitorCalls(), (TStrings{"SetTargetFitness(100.00)", "SetRunning(false)"}));
  // The window still exists, but with the flag off it no longer hears of the stop, while
  // OnAfterRunStopped is called as before.
  Population.UseFitnessMonitor = false;
  Population.StopRun();
  EXPECT_EQ(MonitorCalls().size(), 2u);
  EXPECT_EQ(AfterRunStoppedCount, 3);
}

TEST_F(BatchRunTest, AFailureInsideARunEndsTheBatchAndReachesTheCaller) {
  Population.UseFitnessMonitor = true;
  OnEvaluation = [&](TNEATPopulation& population) {
    // Throws at the first genotype of generation 2, before that generation can be reported, so
    // generation 1 is the last the monitor hears of.
    if (population.Generation == 2) throw std::runtime_error("handler failed");
  };
  EXPECT_THROW(Population.StartRun(-1, true), std::runtime_error);
  EXPECT_FALSE(Population.Running);
  // The exception bypasses StopRun, so Stopped stays false and OnAfterRunStopped is not called;
  // Running is cleared and the monitor is told all the same.
  EXPECT_FALSE(Population.Stopped);
  EXPECT_EQ(AfterRunStoppedCount, 0);
  EXPECT_EQ(MonitorCalls().back(), "SetRunning(false)");
  EXPECT_EQ(MonitorCalls().end()[-2], "GenerationEvaluated(1)");
  // The batch can be started again.
  OnEvaluation = nullptr;
  Population.StartRun(1, true);
  EXPECT_EQ(AfterRunStoppedCount, 1);
}

TEST_F(BatchRunTest, FailingBeforeStartRunStillEndsTheBatch) {
  Population.OnBeforeStartRun = [](TComponent*) { throw std::runtime_error("refused"); };
  EXPECT_THROW(Population.StartRun(1, true), std::runtime_error);
  EXPECT_FALSE(Population.Running);
  EXPECT_EQ(RunsStarted, 0);
}

TEST_F(BatchRunTest, TerminatingApplicationUnwindsWithoutStopRun) {
  Population.UseFitnessMonitor = true;
  Platform.TerminateAfterMessages = 10;
  EXPECT_THROW(Population.StartRun(-1, true), EAbort);
  EXPECT_FALSE(Population.Running);
  EXPECT_FALSE(Population.Stopped);
  EXPECT_EQ(AfterRunStoppedCount, 0);
  EXPECT_EQ(MonitorCalls().back(), "SetRunning(false)");
  EXPECT_EQ(MonitorCalls().end()[-2], "GenerationEvaluated(0)");
}

TEST_F(BatchRunTest, TerminatingBeforeTheLoopRunsNothing) {
  Platform.TerminateAfterMessages = 0;
  // No EAbort here, unlike a termination during a run: the loop is not entered and StartRun
  // returns normally.
  Population.StartRun(-1, true);
  EXPECT_EQ(RunsStarted, 0);
  EXPECT_FALSE(Population.Running);
}

TEST_F(BatchRunTest, DestroyingTheOwnerStopsTheRunAndFreesTheMonitor) {
  auto* owner = new TComponent(nullptr);
  auto* population = new TNEATPopulation(owner);
  int stopped = 0;
  population->OnAfterRunStopped = [&](TComponent*) { ++stopped; };
  population->CreateFitnessMonitor();
  ASSERT_NE(population->FitnessMonitor, nullptr);
  // The owner frees its components, the population among them. The population stops itself before
  // it frees the window, so SetRunning(false) precedes Destroyed even though no run was started.
  delete owner;
  EXPECT_EQ(stopped, 1);
  EXPECT_EQ(Platform.Log.end()[-2], "SetRunning(false)");
  EXPECT_EQ(Platform.Log.back(), "Destroyed");
}

TEST_F(BatchRunTest, DestroyingAPopulationLeftRunningStopsIt) {
  int stopped = 0;
  {
    TTestPopulation population;
    population.PopulationSize = 4;
    population.OnAfterRunStopped = [&](TComponent*) { ++stopped; };
    population.OnCalculateFitness = [](TNEATPopulation&, TGenotype&) { return 1.0; };
    Platform.TerminateAfterMessages = 2;
    EXPECT_THROW(population.StartRun(-1, true), EAbort);
    // The abort itself does not count as a stop; the call comes from the destructor at the end of
    // the block.
    EXPECT_EQ(stopped, 0);
  }
  EXPECT_EQ(stopped, 1);
}

}  // namespace
