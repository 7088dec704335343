// The population component: initial population, evaluation, the best
// individual, the generation lists and the fitness monitor it creates.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "uGenotypeText.h"
#include "uNEATStrFunctions.h"
#include "uNeatClasses.h"
#include "uPopulationTestSupport.h"

namespace {

using TStrings = std::vector<std::string>;

// Gives each test a fresh population on a recording platform with a fixed random seed, so log
// entries and random draws can be compared exactly.
class PopulationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Expected messages such as "-0.50" and "SetTargetFitness(3.90)" contain formatted numbers, so
    // the separator must not depend on the machine's locale.
    SetDecimalSeparator('.');
    Population.PopulationSize = 5;
    Population.InputNodeCount = 3;
  }

  // The leading :: reaches the free helper. An unqualified call would find this one-argument
  // member first and not compile.
  void AssignFitness(std::vector<double> values) { ::AssignFitness(Population, std::move(values)); }
  void SetGenotypes(const std::vector<std::string>& texts) { SetGeneration(Population, texts); }

  TRecordingPlatform Platform;
  TInstalledPlatform Installed{Platform};
  TSeededRandom Seed{4711};
  // Declared last and so destroyed first: a monitor freed with the population still writes
  // "Destroyed" into Platform.Log, which must exist at that moment.
  TTestPopulation Population;
};

// Two inputs, one output: size 3 nodes + enabled links.
constexpr const char* SmallNet = R"(
  I 0
  I 1
  O 2
  C 0 : 0 -> 2 0.5
  C 1 : 1 -> 2 0.5
)";
// Four nodes and four enabled links give size 8, against 3 + 2 = 5 for SmallNet. The tie-break and
// average tests rely on this difference.
constexpr const char* LargerNet = R"(
  I 0
  I 1
  O 2
  H 3
  C 0 : 0 -> 2 0.5
  C 1 : 1 -> 2 0.5
  C 2 : 0 -> 3 0.5
  C 3 : 3 -> 2 0.5
)";

TEST_F(PopulationTest, ConstructionLeavesARunStoppedAndNoMonitor) {
  TNEATPopulation population(nullptr);
  EXPECT_TRUE(population.Stopped);
  EXPECT_FALSE(population.Running);
  // Compared with the field instead of a number, so the test checks the relation between the two
  // and survives a changed default size.
  EXPECT_EQ(population.TournamentRange, 2 * population.TournamentSize);
  EXPECT_FALSE(population.InnovationList.Sorted());
  EXPECT_EQ(population.InnovationList.Duplicates, dupAccept);
  EXPECT_EQ(population.FitnessMonitor, nullptr);
  EXPECT_TRUE(Platform.Log.empty());
}

TEST_F(PopulationTest, InitialPopulationSharesIdentifiersAndIsPrepared) {
  Population.InputNodeCount = 7;
  Population.PopulationSize = 4;
  std::vector<int> countsSeenByHandler;
  Population.OnPrepareInitialGenotype = [&](TNEATPopulation& population, TGenotype& genotype) {
    // The counts 0, 1, 2, 3 show that the handler runs before its genotype joins the list, and
    // line by line with the flag below, before the phenotype is prepared.
    countsSeenByHandler.push_back(population.Genotypes->Count());
    // Seven inputs and one further node use the IDs 0 to 7, and one link per input uses the
    // innovations 0 to 6. Both counters stay put from genotype to genotype, which is how all of
    // them share the same identifiers.
    EXPECT_EQ(population.NextNodeID, 8);
    EXPECT_EQ(population.NextInnovation, 7);
    EXPECT_FALSE(genotype.PhenotypePrepared);
  };
  Population.CreateInitialPopulation();

  EXPECT_EQ(countsSeenByHandler, (std::vector<int>{0, 1, 2, 3}));
  ASSERT_EQ(Population.Genotypes->Count(), 4);
  for (const TGenotype* genotype : *Population.Genotypes) {
    EXPECT_TRUE(genotype->PhenotypePrepared);
    EXPECT_EQ(genotype->NEATPopulation, &Population);
    ASSERT_EQ(genotype->ConnectList.Count(), 7);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(genotype->ConnectList[i]->InnovationID, i);
    EXPECT_EQ(genotype->InputNodes.Count(), 7);
  }
  // Numbers handed out later continue at 7 and 8, so new genes cannot collide with those of the
  // initial genotypes.
  EXPECT_EQ(Population.GetConnectInnovation(nullptr), 7);
  EXPECT_EQ(Population.GetNewNodeID(), 8);
}

TEST_F(PopulationTest, InitialPopulationFreesTheSpeciesAndKeepsTheOldGeneration) {
  Population.CreateInitialPopulation();
  // Moves the first generation to OldGenotypes. The second creation below then has to fill
  // Genotypes without touching the list that now holds the old one.
  Population.SwapGenotypeLists();
  Population.SpeciesList.Add(new TSpecies(&Population));
  // Only the address is compared later, which proves that the old genotype was neither replaced
  // nor moved within its list.
  const TGenotype* kept = (*Population.OldGenotypes)[0];

  Population.CreateInitialPopulation();
  EXPECT_TRUE(Population.SpeciesList.Empty());
  EXPECT_EQ((*Population.OldGenotypes)[0], kept);
  EXPECT_EQ(Population.Genotypes->Count(), 5);
}

TEST_F(PopulationTest, EvaluationWithoutHandlerFailsBeforeChangingAnything) {
  SetGenotypes({SmallNet, LargerNet});
  (*Population.Genotypes)[0]->Fitness = 7;
  // The fitness of 7 and this best individual act as markers: if evaluation reset anything before
  // checking for the handler, one of them would change.
  TGenotype* best = (*Population.Genotypes)[1];
  Population.BestIndividual = best;
  try {
    Population.EvaluateGeneration();
    FAIL() << "no failure";
  } catch (const EAssertionFailed& error) {
    EXPECT_EQ(error.Message(), "You must assign a OnCalculateFitness event!");
    EXPECT_EQ(error.UnitName(), "uNeatClasses");
  }
  EXPECT_EQ((*Population.Genotypes)[0]->Fitness, 7);
  EXPECT_EQ(Population.BestIndividual, best);
}

TEST_F(PopulationTest, EvaluationSetsFitnessTotalsAndTheBestIndividual) {
  // Fitness-proportional selection forms no species, so nothing is shared or punished: adjusted
  // fitness equals raw fitness and SpeciesList stays empty.
  Population.SelectionType = stFitProp;
  Population.CreateInitialPopulation();
  std::vector<int> indexes;
  Population.OnCalculateFitness = [&](TNEATPopulation& population, TGenotype& genotype) {
    // Handlers may rely on CurrentGenotypeIndex pointing at the genotype they are given, so it has
    // to be set before each call.
    EXPECT_EQ(&genotype, (*population.Genotypes)[population.CurrentGenotypeIndex]);
    indexes.push_back(population.CurrentGenotypeIndex);
    // Yields 1, 2, 3, 1, 2 for the five genotypes: the sum is 9 and the only maximum sits at index
    // 2, so no tie-break is involved.
    return 1.0 + population.CurrentGenotypeIndex % 3;
  };
  Population.EvaluateGeneration();

  EXPECT_EQ(indexes, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_DOUBLE_EQ(Population.TotalFitness, 1 + 2 + 3 + 1 + 2);
  EXPECT_EQ(Population.TotalAdjustedFitness, Population.TotalFitness);
  for (const TGenotype* genotype : *Population.Genotypes)
    EXPECT_EQ(genotype->AdjustedFitness, genotype->Fitness);
  EXPECT_EQ(Population.BestIndividual, (*Population.Genotypes)[2]);
  EXPECT_EQ(Population.EvaluationCount, 5);
  EXPECT_DOUBLE_EQ(Population.AverageFitness(), 9.0 / 5);
  EXPECT_TRUE(Population.SpeciesList.Empty());
  // Messages run after every genotype and once more after showing the best.
  EXPECT_EQ(Platform.ProcessMessagesCount, 6);
}

TEST_F(PopulationTest, BestIndividualTiesGoToTheSmallerThenTheEarlierGenotype) {
  struct TCase {
    std::vector<std::string> Genotypes;
    std::vector<double> Fitness;
    int Best;
  };
  // In the first row genotypes 0 and 1 tie at 2, and size 5 beats size 8. In the second all tie,
  // and index 0 comes before index 2 of the same size. In the third the smaller genotype wins
  // although an equally fit one came earlier.
  const TCase cases[] = {
      {{LargerNet, SmallNet, LargerNet}, {2, 2, 1}, 1},
      {{SmallNet, LargerNet, SmallNet}, {2, 2, 2}, 0},
      {{LargerNet, LargerNet, SmallNet}, {1, 3, 3}, 2},
  };
  Population.SelectionType = stFitProp;
  for (const TCase& testCase : cases) {
    SetGenotypes(testCase.Genotypes);
    AssignFitness(testCase.Fitness);
    Population.EvaluateGeneration();
    EXPECT_EQ(Population.BestIndividual, (*Population.Genotypes)[testCase.Best]);
  }
}

TEST_F(PopulationTest, NegativeOrNaNFitnessFailsWithTheValue) {
  struct TCase {
    double BadFitness;
    std::string Message;
  };
  // NaN needs its own row because the comparison "NaN < 0" is false: a check written that way
  // would let it pass as a valid fitness.
  const TCase cases[] = {
      {-0.5, "Fitness MUST be zero or above, -0.50 is not a valid fitness.!"},
      {std::numeric_limits<double>::quiet_NaN(),
       "Fitness MUST be zero or above, NAN is not a valid fitness.!"},
  };
  for (const TCase& testCase : cases) {
    Population.CreateInitialPopulation();
    // The 9 marks genotypes whose fitness has not been written yet, so the checks after the
    // failure can tell how far evaluation came.
    for (TGenotype* genotype : *Population.Genotypes) genotype->Fitness = 9;
    AssignFitness({1, 2, testCase.BadFitness, 4, 5});
    try {
      Population.EvaluateGeneration();
      FAIL() << "no failure for " << testCase.Message;
    } catch (const EAssertionFailed& error) {
      EXPECT_EQ(error.Message(), testCase.Message);
    }
    // Evaluation stops at index 2: the value before it has been stored, while the genotypes behind
    // it still carry their 9.
    EXPECT_EQ((*Population.Genotypes)[1]->Fitness, 2);
    EXPECT_EQ((*Population.Genotypes)[3]->Fitness, 9);
    EXPECT_EQ((*Population.Genotypes)[4]->Fitness, 9);
  }
}

TEST_F(PopulationTest, AllZeroFitnessFailsAfterEveryGenotypeWasAsked) {
  Population.SelectionType = stSpecies;
  Population.CreateInitialPopulation();
  // Built by hand instead of through CreateFitnessMonitor, which would log "Create" and "Show".
  // The log therefore starts empty, and a report to the monitor would be visible at the end.
  TRecordingMonitor* monitor = new TRecordingMonitor(&Population, Platform.Log);
  monitor->Population = &Population;
  Population.FitnessMonitor = monitor;
  int asked = 0;
  bool shown = false;
  Population.OnCalculateFitness = [&](TNEATPopulation&, TGenotype&) {
    ++asked;
    return 0.0;
  };
  Population.OnShowBestIndividual = [&](TNEATPopulation&, TGenotype&, bool) {
    shown = true;
    return 0.0;
  };
  try {
    Population.EvaluateGeneration();
    FAIL() << "no failure";
  } catch (const EAssertionFailed& error) {
    EXPECT_EQ(error.Message(), "At least one genotype must have a fitness > 0!");
  }
  // The check for a positive fitness comes after the whole loop, since a later genotype could
  // still supply one. It comes before speciation, showing the best and reporting to the monitor,
  // none of which has happened here.
  EXPECT_EQ(asked, 5);
  // A best individual is chosen during the loop even if its fitness is 0, so after this failure
  // the pointer is set.
  EXPECT_NE(Population.BestIndividual, nullptr);
  EXPECT_TRUE(Population.SpeciesList.Empty());
  EXPECT_FALSE(shown);
  EXPECT_TRUE(Platform.Log.empty());
}

TEST_F(PopulationTest, TerminatingApplicationAbortsAfterTheCurrentGenotype) {
  Population.CreateInitialPopulation();
  // Messages are processed after each genotype, so termination at the second round lets exactly
  // two handler calls through.
  Platform.TerminateAfterMessages = 2;
  int asked = 0;
  Population.OnCalculateFitness = [&](TNEATPopulation&, TGenotype&) {
    ++asked;
    return 1.0;
  };
  // The abort arrives as EAbort, not as EAssertionFailed, so callers can tell a closing
  // application from a failed check.
  EXPECT_THROW(Population.EvaluateGeneration(), EAbort);
  EXPECT_EQ(asked, 2);
}

TEST_F(PopulationTest, ShowBestIndividualTellsWhetherTheBestFitnessChanged) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  struct TCase {
    double Previous;
    double Best;
    bool Different;
  };
  // NaN on either side counts as unchanged, although "NaN != 2" is true in C++. Replacing the
  // comparison with a plain != would break the last two rows.
  const TCase cases[] = {{-1, 2, true}, {2, 2, false}, {nan, 2, false}, {2, nan, false}};
  SetGenotypes({SmallNet});
  for (const TCase& testCase : cases) {
    // Starts with the wrong answer, so a handler that is never called fails the test too.
    bool reported = !testCase.Different;
    Population.OnShowBestIndividual = [&](TNEATPopulation&, TGenotype& genotype, bool different) {
      EXPECT_EQ(&genotype, Population.BestIndividual);
      reported = different;
      return 123.0;
    };
    Population.BestIndividual = (*Population.Genotypes)[0];
    Population.BestIndividual->Fitness = testCase.Best;
    Population.PreviousBestFitness = testCase.Previous;
    Population.ShowBestIndividual();
    EXPECT_EQ(reported, testCase.Different) << testCase.Previous << " -> " << testCase.Best;
  }
}

TEST_F(PopulationTest, ShowBestIndividualWithoutBestFails) {
  Population.BestIndividual = nullptr;
  try {
    Population.ShowBestIndividual();
    FAIL() << "no failure";
  } catch (const EAssertionFailed& error) {
    EXPECT_EQ(error.Message(), "BestIndividual not assigned!");
  }
}

TEST_F(PopulationTest, TargetFitnessNeedsABestIndividualAtOrAboveTheTarget) {
  SetGenotypes({SmallNet});
  Population.TargetFitness = 3.9;
  // A genotype exists, but no best individual has been chosen: the answer is then false, not a
  // failure.
  EXPECT_FALSE(Population.TargetFitnessReached());
  Population.BestIndividual = (*Population.Genotypes)[0];
  Population.BestIndividual->Fitness = 3.89;
  EXPECT_FALSE(Population.TargetFitnessReached());
  // Reaching the target exactly is enough. Both sides come from the same literal 3.9, so the
  // comparison does not suffer from rounding.
  Population.BestIndividual->Fitness = 3.9;
  EXPECT_TRUE(Population.TargetFitnessReached());
}

TEST_F(PopulationTest, AveragesOfAnEmptyAndOfAFilledGeneration) {
  // With no genotypes both averages are 0 instead of the result of a division by zero.
  EXPECT_EQ(Population.AverageFitness(), 0);
  EXPECT_EQ(Population.AverageSize(), 0);
  SetGenotypes({SmallNet, LargerNet});
  // AverageFitness divides the stored total by the count, 3 / 2 = 1.5, and does not add up the
  // fitness of the genotypes. It is therefore only as current as TotalFitness.
  Population.TotalFitness = 3;
  EXPECT_DOUBLE_EQ(Population.AverageFitness(), 1.5);
  EXPECT_DOUBLE_EQ(Population.AverageSize(), (5 + 8) / 2.0);
}

TEST_F(PopulationTest, ClearGenotypesRefusesAGenerationOfTheWrongSize) {
  SetGenotypes({SmallNet, SmallNet});
  Population.PopulationSize = 3;
  // Records an innovation first, since otherwise finding the list empty after the failure would
  // prove nothing.
  Population.GetConnectInnovation((*Population.Genotypes)[0]->ConnectList[0]);
  try {
    Population.ClearGenotypes();
    FAIL() << "no failure";
  } catch (const EAssertionFailed& error) {
    EXPECT_EQ(error.Message(), "Genotypes have dissappeared!");
  }
  // The innovations are cleared before the size check fails, while the two genotypes remain. A
  // caller that catches this failure finds the population half cleared.
  EXPECT_TRUE(Population.InnovationList.Empty());
  EXPECT_EQ(Population.Genotypes->Count(), 2);
  // Makes the size match the two remaining genotypes again before the fixture destroys the
  // population.
  Population.PopulationSize = 2;
}

TEST_F(PopulationTest, ClearGenotypesReturnsGenesToTheCacheAndSwapExchangesTheLists) {
  SetGenotypes({LargerNet, LargerNet});
  // Counts are taken after the networks are built and compared as differences, because the cache
  // is shared beyond this population and may already hold genes.
  const int cachedNodes = CacheHandler.NodeCache.Count();
  const int cachedLinks = CacheHandler.ConnectCache.Count();
  TGenotypeList* current = Population.Genotypes.get();
  Population.SwapGenotypeLists();
  EXPECT_EQ(Population.OldGenotypes.get(), current);
  // The second swap brings the filled list back to Genotypes, the list that ClearGenotypes
  // empties. Two networks with four nodes and four links each then return 8 of either kind.
  Population.SwapGenotypeLists();
  Population.ClearGenotypes();
  EXPECT_TRUE(Population.Genotypes->Empty());
  EXPECT_EQ(CacheHandler.NodeCache.Count(), cachedNodes + 8);
  EXPECT_EQ(CacheHandler.ConnectCache.Count(), cachedLinks + 8);
}

TEST_F(PopulationTest, MonitorIsCreatedOnceOwnedAndToldTheTarget) {
  Population.UseFitnessMonitor = true;
  Population.TargetFitness = 3.9;
  Population.CreateFitnessMonitor();
  ASSERT_NE(Population.FitnessMonitor, nullptr);
  EXPECT_EQ(Population.FitnessMonitor->Population, &Population);
  EXPECT_EQ(Population.FitnessMonitor->Owner(), &Population);
  // If the second call created or informed a monitor again, the log would gain a
  // SetTargetFitness(5.00). A target changed later does not reach the monitor through this call.
  Population.TargetFitness = 5;
  Population.CreateFitnessMonitor();
  EXPECT_EQ(Platform.Log, (TStrings{"Create", "Show", "SetTargetFitness(3.90)"}));
}

TEST_F(PopulationTest, NoMonitorWhenNotWantedOrWhenTheHostHasNone) {
  Population.UseFitnessMonitor = false;
  Population.CreateFitnessMonitor();
  EXPECT_EQ(Population.FitnessMonitor, nullptr);
  Population.UseFitnessMonitor = true;
  // Now the monitor is wanted but the platform supplies none: the pointer stays null and nothing
  // fails.
  Platform.ProvidesMonitor = false;
  Population.CreateFitnessMonitor();
  EXPECT_EQ(Population.FitnessMonitor, nullptr);
  EXPECT_TRUE(Platform.Log.empty());
}

TEST_F(PopulationTest, MonitorOwnedElsewhereIsStillFreedWithThePopulation) {
  class THostPlatform : public TRecordingPlatform {
   public:
    TComponent* OtherOwner = nullptr;
    TfrmFitnessMonitorBase* CreateFitnessMonitor(TNEATPopulation&) override {
      // The monitor is created with an owner other than the population, as a host might do it.
      return new TRecordingMonitor(OtherOwner, Log);
    }
  };
  THostPlatform host;
  // Takes the place of the fixture's platform for this scope, so the population below asks this
  // host for its monitor.
  TInstalledPlatform installed(host);
  TComponent otherOwner(nullptr);
  host.OtherOwner = &otherOwner;
  {
    TTestPopulation population;
    population.UseFitnessMonitor = true;
    population.CreateFitnessMonitor();
    // The monitor has left its first owner. If it stayed there, both that owner and the population
    // would try to free it.
    EXPECT_EQ(otherOwner.ComponentCount(), 0);
  }
  EXPECT_EQ(host.Log.back(), "Destroyed");
}

TEST_F(PopulationTest, MonitorHearsEveryEvaluationAfterTheBestWasShown) {
  Population.UseFitnessMonitor = true;
  Population.CreateFitnessMonitor();
  Population.SelectionType = stSpecies;
  Population.CreateInitialPopulation();
  Population.OnShowBestIndividual = [&](TNEATPopulation& population, TGenotype&, bool) {
    // Species already exist when the best individual is shown, so a handler may use them.
    // Speciation must stay ahead of this call.
    EXPECT_FALSE(population.SpeciesList.Empty());
    Platform.Log.push_back("OnShowBestIndividual");
    return 0.0;
  };
  AssignFitness({1, 2, 3, 4, 5});
  // Drops the entries written while the monitor was created, leaving just those of the evaluation.
  Platform.Log.clear();
  Population.EvaluateGeneration();
  EXPECT_EQ(Platform.Log, (TStrings{"OnShowBestIndividual", "GenerationEvaluated(0)"}));
  // Even a population that no longer wants the monitor keeps reporting to it.
  Population.UseFitnessMonitor = false;
  Population.EvaluateGeneration();
  EXPECT_EQ(Platform.Log.back(), "GenerationEvaluated(0)");
  // Two evaluations with two entries each: the handler comes first and the monitor's report
  // second.
  EXPECT_EQ(Platform.Log.size(), 4u);
}

TEST_F(PopulationTest, DestructionFreesTheMonitorWithThePopulation) {
  Platform.Log.clear();
  {
    TTestPopulation population;
    population.UseFitnessMonitor = true;
    population.CreateFitnessMonitor();
    population.PopulationSize = 3;
    population.CreateInitialPopulation();
  }
  // Comparing the whole log also shows that the monitor is destroyed exactly once, even with a
  // generation of genotypes to free alongside it.
  EXPECT_EQ(Platform.Log, (TStrings{"Create", "Show", "SetTargetFitness(0.10)", "Destroyed"}));
}

}  // namespace
