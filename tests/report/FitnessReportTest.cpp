// The fitness monitor's statistics and report, driven through the monitor
// operations the population calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "uFitnessReport.h"
#include "uGenotypeText.h"
#include "uNEATStrFunctions.h"

namespace {

// Size 14 (5 nodes, 9 enabled links), one hidden node.
constexpr const char* SmallChampion = R"(
  I 0
  I 1
  I 2
  O 3
  H 4
  C 0 : 0 -> 3 1
  C 1 : 1 -> 3 1
  C 2 : 2 -> 3 1
  C 3 : 0 -> 4 1
  C 4 : 1 -> 4 1
  C 5 : 2 -> 4 1
  C 6 : 4 -> 3 1
  C 7 : 3 -> 3 1
  C 8 : 4 -> 4 1
  C 9 : 4 -> 3 1 off
)";

// Size 15 (6 nodes, 9 enabled links), two hidden nodes.
constexpr const char* LargerChampion = R"(
  I 0
  I 1
  I 2
  O 3
  H 4
  H 5
  C 0 : 0 -> 3 1
  C 1 : 1 -> 3 1
  C 2 : 2 -> 3 1
  C 3 : 0 -> 4 1
  C 4 : 4 -> 3 1
  C 5 : 1 -> 5 1
  C 6 : 5 -> 3 1
  C 7 : 2 -> 5 1
  C 8 : 4 -> 5 1
)";

// Rows are written with '|' between the columns and turned into the tabs the report uses, so
// "Won|12|0" becomes three cells divided by two tabs.
std::string Tabbed(std::string text) {
  std::replace(text.begin(), text.end(), '|', '\t');
  return text;
}

class FitnessReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A test may leave ',' behind, so the separator is set again before each test; the expected
    // texts rely on '.'.
    SetDecimalSeparator('.');
    Monitor.Population = &Population;
    Population.PopulationSize = 10;
    Population.TargetFitness = 3.9;
  }

  TFitnessReport& Report() { return Monitor.Report; }
  const std::vector<std::string>& History() { return Monitor.Report.History; }

  // Reports generations 0 .. LastGeneration of one run whose best genotype is
  // Champion; the last generation reaches the target when Won.
  void ReportRun(int lastGeneration, bool won, TGenotype& champion) {
    for (int generation = 0; generation <= lastGeneration; ++generation) {
      Population.Generation = generation;
      Population.BestIndividual = &champion;
      // The condition groups as (won && last generation), so 3.9 appears at most once, at the end
      // of a won run. It equals the target, and it must be stored before GenerationEvaluated looks
      // at the population.
      champion.Fitness = won && generation == lastGeneration ? 3.9 : 2.0;
      Monitor.GenerationEvaluated();
    }
  }

  // The two runs of the report every test below starts from: won in
  // generation 12, then failed after 65 generations.
  void ReportTwoRuns() {
    // The reset writes the 26 header lines and sizes the win counters from GenerationsToRun, so a
    // new limit has to be set before it for the counters to follow.
    Monitor.ResetStatistics();
    ReportRun(12, true, *Small);
    // Reaching generation GenerationsToRun without the target is what makes a run count as failed;
    // a smaller last generation would leave it unfinished and unreported.
    ReportRun(Population.GenerationsToRun, false, *Larger);
  }

  std::size_t CountLines(const std::string& line) {
    return static_cast<std::size_t>(std::count(History().begin(), History().end(), line));
  }

  // Declared before the genotypes because their initialisers use it. Members are destroyed in
  // reverse order, so the population also outlives both genotypes.
  TTestPopulation Population;
  TReportFitnessMonitor Monitor{nullptr};
  std::unique_ptr<TGenotype> Small = GenotypeFromText(Population, SmallChampion);
  std::unique_ptr<TGenotype> Larger = GenotypeFromText(Population, LargerChampion);
};

// This fixes the layout that other tests index into: 26 lines, with the success rate at index 22,
// the average at 23, the column heading at 25 and the first run line due at 26.
TEST_F(FitnessReportTest, HeaderForSixtyFiveGenerations) {
  Population.PopulationSize = 150;
  Report().ResetStatistics("24.05.2024 10:11:12");

  const std::vector<std::string> expected = {
      "",
      "Started : 24.05.2024 10:11:12",
      "",
      "Population",
      "  Individuals : 150",
      "  Generations : 65",
      "  Inputs      : 1",
      "  Outputs     : 1",
      "  SelectionType : smSpecies",
      "  ConnectionWeightMutationChance      : 80.00%",
      "  ConnectionMutationBigChangeChance   : 10.00%",
      "  WeightPeturbationFactor   : 2.50",
      "  InitialWeightMagnitude    : 1.00",
      "  ReproduceMutateRate   : 25.00%",
      "  Survival Threshold    : 40.00%",
      "  MutateCrossed         : TRUE",
      "  ActivationIterations  : 1",
      "  MinSpeciesRelatedness : 3.00",
      "  SpeciesTargetCount    : 0",
      "  SpeciesFitness        : Average",
      "  Allow Recurencies     : TRUE",
      "",
      "End success rate:",
      "Average win generation:",
      "----------------------",
      Tabbed("Result|Fin.Gen|Run|Size|Evals|Hidden"),
  };
  EXPECT_EQ(History(), expected);
  EXPECT_EQ(Monitor.WinGenerationHistogram, std::vector<std::int32_t>(66, 0));
  EXPECT_TRUE(Report().Histogram.empty());
}

TEST_F(FitnessReportTest, ResetForgetsEarlierRuns) {
  ReportTwoRuns();
  Monitor.SetRunning(false);
  // Changed before the reset, which then makes four counters, for generations 0 to 3, and cuts the
  // history back to its 26 header lines.
  Population.GenerationsToRun = 3;
  Monitor.ResetStatistics();
  EXPECT_EQ(Monitor.RunsDone, 0);
  EXPECT_EQ(Monitor.RunsWon, 0);
  EXPECT_EQ(Monitor.WinGenerationSum, 0);
  EXPECT_EQ(Monitor.WinGenerationHistogram, std::vector<std::int32_t>(4, 0));
  EXPECT_EQ(History().size(), 26u);
  EXPECT_TRUE(Report().Histogram.empty());
}

TEST_F(FitnessReportTest, SettingsUseTheUsersDecimalSeparator) {
  SetDecimalSeparator(',');
  std::vector<std::string> lines;
  WriteRunSettings(Population, lines);
  EXPECT_EQ(lines[5], "  ConnectionWeightMutationChance      : 80,00%");
  EXPECT_EQ(lines[7], "  WeightPeturbationFactor   : 2,50");
}

// One setting and the line it must show. Line is a zero-based index into the output of
// WriteRunSettings, not into the report history, where the same line stands four places later.
struct TSettingsCase {
  const char* Name;
  void (*Apply)(TNEATPopulation&);
  std::size_t Line;
  const char* Expected;
};

class RunSettingsTest : public ::testing::TestWithParam<TSettingsCase> {};

TEST_P(RunSettingsTest, LineShowsTheSetting) {
  SetDecimalSeparator('.');
  TTestPopulation population;
  GetParam().Apply(population);
  std::vector<std::string> lines;
  WriteRunSettings(population, lines);
  ASSERT_EQ(lines.size(), 17u);
  EXPECT_EQ(lines[GetParam().Line], GetParam().Expected);
}

// The expected texts are spelled out because they need not match the enumerator: stSpecies is
// shown as "smSpecies". Both tournament methods add TSize to the line, and the local one adds
// TRange as well.
const TSettingsCase SettingsCases[] = {
    {"FitProp", [](TNEATPopulation& p) { p.SelectionType = stFitProp; }, 4,
     "  SelectionType : stFitProp"},
    {"Species", [](TNEATPopulation& p) { p.SelectionType = stSpecies; }, 4,
     "  SelectionType : smSpecies"},
    {"Tournament",
     [](TNEATPopulation& p) {
       p.SelectionType = stTournament;
       p.TournamentSize = 5;
     },
     4, "  SelectionType : stTournament, TSize = 5"},
    {"LocalTournament",
     [](TNEATPopulation& p) {
       p.SelectionType = stLocalTournament;
       p.TournamentSize = 3;
       p.TournamentRange = 9;
     },
     4, "  SelectionType : stLocalTournament, TSize = 3, TRange = 9"},
    {"SurvivalThreshold", [](TNEATPopulation& p) { p.SetSurvivalThreshold(0.125); }, 10,
     "  Survival Threshold    : 12.50%"},
    {"NotMutateCrossed", [](TNEATPopulation& p) { p.MutateCrossed = false; }, 11,
     "  MutateCrossed         : FALSE"},
    {"HighestFitness", [](TNEATPopulation& p) { p.SpeciesFitnessMethod = sfmHighestFitness; }, 15,
     "  SpeciesFitness        : Max"},
    {"NoRecurrentLinks", [](TNEATPopulation& p) { p.AllowRecurrentLinks = false; }, 16,
     "  Allow Recurencies     : FALSE"},
};

std::string SettingsCaseName(const ::testing::TestParamInfo<TSettingsCase>& info) {
  return info.param.Name;
}

INSTANTIATE_TEST_SUITE_P(Settings, RunSettingsTest, ::testing::ValuesIn(SettingsCases),
                         SettingsCaseName);

// One win in two runs gives 50.00%, and the average win generation is 12 / 1 = 12.00. The failed
// run, whose last reported generation is 65, shows 66 in its row.
TEST_F(FitnessReportTest, ReportAfterTwoRuns) {
  ReportTwoRuns();
  Monitor.SetRunning(false);

  const std::vector<std::string> table = {
      "End success rate: 50.00%",
      "Average win generation: 12.00, Evals=130.00",
      "----------------------",
      Tabbed("Result|Fin.Gen|Run|Size|Evals|Hidden"),
      Tabbed("Won|12|0|14|0|1"),
      Tabbed("Failed|66|1|15|0|2"),
      "",
      "Total runs : 2",
      "",
      "Histogram",
      "---------------",
      Tabbed("Generation|Successrate|Hits"),
      Tabbed("0|0.00|0.00"),
  };
  // The row of generation 0 ends the table and is also one of the 66 rows for 0 to 65, so it is
  // taken off once: 22 + 13 - 1 + 66 = 100. Fatal, since the iterators below would run past a
  // shorter list.
  ASSERT_EQ(History().size(), 22 + table.size() - 1 + 66);
  EXPECT_EQ(std::vector<std::string>(History().begin() + 22, History().begin() + 22 + 13), table);
  // The row of generation g stands at 22 + 12 + g. The middle column is cumulative and stays at
  // 50.00 after the win, while the last one is the share of runs won in that very generation.
  EXPECT_EQ(History()[22 + 12 + 12], Tabbed("12|50.00|50.00"));
  EXPECT_EQ(History()[22 + 12 + 13], Tabbed("13|50.00|0.00"));
  EXPECT_EQ(History().back(), Tabbed("65|50.00|0.00"));
  EXPECT_EQ(Monitor.RunsDone, 2);
  EXPECT_EQ(Monitor.RunsWon, 1);
  EXPECT_EQ(Monitor.WinGenerationSum, 12);
  EXPECT_EQ(Monitor.WinGenerationHistogram[12], 1);
}

// The Evals column shows Population.EvaluationCount as it stands when the run ends; 13 generations
// of 10 individuals would give 130, not 1950.
TEST_F(FitnessReportTest, WonLineShowsTheEvaluationCount) {
  Monitor.ResetStatistics();
  Population.EvaluationCount = 1950;
  ReportRun(12, true, *Small);
  EXPECT_EQ(History().back(), Tabbed("Won|12|0|14|1950|1"));
}

// A win in generation 0 adds nothing to WinGenerationSum, so a sum of 0 does not mean that no run
// was won. The average must go by the number of wins and read "0.00".
TEST_F(FitnessReportTest, RunWonInGenerationZero) {
  Monitor.ResetStatistics();
  ReportRun(0, true, *Small);
  EXPECT_EQ(History().back(), Tabbed("Won|0|0|14|0|1"));
  EXPECT_EQ(Monitor.WinGenerationHistogram[0], 1);
  EXPECT_EQ(Monitor.WinGenerationSum, 0);
  EXPECT_EQ(*Report().AverageWinGenerationText(), "0.00");
}

// Generation 30 is neither a win nor the limit of 65, so the run has no result and the history
// keeps just its header.
TEST_F(FitnessReportTest, StoppedRunLeavesNoLineAndIsNotCounted) {
  Monitor.ResetStatistics();
  ReportRun(30, false, *Small);
  EXPECT_EQ(History().size(), 26u);
  EXPECT_EQ(Monitor.RunsDone, 0);
}

TEST_F(FitnessReportTest, HitPercentageAfterThreeRunsWithOneWin) {
  Monitor.ResetStatistics();
  // Before a run has ended the percentage is a plain "0%" without decimals, and both averages have
  // no value instead of being zero.
  EXPECT_EQ(Report().HitPercentageText(), "0%");
  EXPECT_FALSE(Report().AverageWinGenerationText());
  EXPECT_FALSE(Report().AverageEvalsPerWinText());

  ReportRun(Population.GenerationsToRun, false, *Small);
  ReportRun(7, true, *Small);
  ReportRun(Population.GenerationsToRun, false, *Small);
  EXPECT_EQ(Report().HitPercentageText(), "33.33%");
  EXPECT_EQ(*Report().AverageWinGenerationText(), "7.00");
  EXPECT_EQ(*Report().AverageEvalsPerWinText(), "70.00");
  SetDecimalSeparator(',');
  EXPECT_EQ(Report().HitPercentageText(), "33,33%");
}

TEST_F(FitnessReportTest, CumulativeSuccessPerGeneration) {
  Monitor.ResetStatistics();
  EXPECT_TRUE(Report().CumulativeSuccess().empty());
  // The limit of 4 makes five counters and lets the two runs up to generation 4 count as failures.
  // Of four runs, the win in generation 1 gives 25, and the one in generation 3 raises the total
  // to 50.
  Population.GenerationsToRun = 4;
  Monitor.ResetStatistics();
  ReportRun(1, true, *Small);
  ReportRun(3, true, *Small);
  ReportRun(4, false, *Small);
  ReportRun(4, false, *Small);
  const std::vector<std::pair<double, double>> expected = {
      {0, 0}, {1, 25}, {2, 25}, {3, 50}, {4, 50}};
  std::vector<std::pair<double, double>> points;
  for (const TChartPoint& point : Report().CumulativeSuccess())
    points.emplace_back(point.X, point.Y);
  EXPECT_EQ(points, expected);
}

TEST_F(FitnessReportTest, HistogramDuringARunAppendsNoSummary) {
  ReportTwoRuns();
  // Running is set directly, without SetRunning. The two figures in the header are filled in where
  // they stand, so the history keeps 26 + 2 lines, and the table goes to Report().Histogram, where
  // index 0 is the heading and generation 12 is at 13.
  Population.Running = true;
  Report().CreateHistogram();

  EXPECT_EQ(History().size(), 28u);
  EXPECT_EQ(History()[22], "End success rate: 50.00%");
  EXPECT_EQ(History()[23], "Average win generation: 12.00, Evals=130.00");
  ASSERT_EQ(Report().Histogram.size(), 67u);
  EXPECT_EQ(Report().Histogram[0], Tabbed("Generation|Successrate|Hits"));
  EXPECT_EQ(Report().Histogram[13], Tabbed("12|50.00|50.00"));
}

TEST_F(FitnessReportTest, HistogramAfterTheRunAppendsTheSummaryOnce) {
  ReportTwoRuns();
  Population.Running = true;
  Report().CreateHistogram();
  Population.Running = false;
  // The population says the batch has ended twice: from StopRun and from
  // the end of StartRun.
  Monitor.SetRunning(false);
  const std::vector<std::string> once = History();
  Monitor.SetRunning(false);
  Report().CreateHistogram();

  EXPECT_EQ(History(), once);
  EXPECT_EQ(CountLines("Total runs : 2"), 1u);
  EXPECT_EQ(CountLines("Histogram"), 1u);
  // 28 lines before the summary, 5 from its blank line to the dashes, and 67 of the table: a
  // heading and 66 generations.
  EXPECT_EQ(History().size(), 28u + 5 + 67);
}

TEST_F(FitnessReportTest, HistogramDuringARunKeepsAnEarlierSummary) {
  ReportTwoRuns();
  Monitor.SetRunning(false);
  const std::size_t withSummary = History().size();
  Population.Running = true;
  Report().CreateHistogram();
  EXPECT_EQ(History().size(), withSummary);
  EXPECT_EQ(CountLines("Total runs : 2"), 1u);
}

TEST_F(FitnessReportTest, SummaryFollowsLaterRuns) {
  ReportTwoRuns();
  Monitor.SetRunning(false);
  ReportRun(3, true, *Small);
  Monitor.SetRunning(false);

  // The old summary is replaced, not followed by a second one. The header figures are worked out
  // again: 2 wins in 3 runs give 66.67%, and (12 + 3) / 2 is 7.50.
  EXPECT_EQ(CountLines("Total runs : 2"), 0u);
  EXPECT_EQ(CountLines("Total runs : 3"), 1u);
  EXPECT_EQ(History()[22], "End success rate: 66.67%");
  EXPECT_EQ(History()[23], "Average win generation: 7.50, Evals=80.00");
}

TEST_F(FitnessReportTest, RunEndingAfterTheSummaryJoinsTheTable) {
  // "Stop run" writes the summary at once, while the generation being
  // evaluated may still end its run.
  ReportTwoRuns();
  Monitor.SetRunning(false);
  ReportRun(4, true, *Small);
  // Index 28 comes after the 26 header lines and the 2 earlier runs, so the new row is inserted
  // ahead of the summary's opening blank line. Runs are numbered from 0, hence 2 for the third.
  EXPECT_EQ(History()[28], Tabbed("Won|4|2|14|0|1"));
  EXPECT_EQ(History()[29], "");

  Monitor.SetRunning(false);
  EXPECT_EQ(History()[28], Tabbed("Won|4|2|14|0|1"));
  EXPECT_EQ(CountLines("Total runs : 3"), 1u);
}

TEST_F(FitnessReportTest, HistogramWithoutRunsLeavesTheHeaderAlone) {
  Monitor.ResetStatistics();
  Monitor.SetRunning(false);
  // With no finished run the two header figures stay bare, without a "0%". The summary is still
  // appended, and its table is a heading without rows.
  EXPECT_EQ(History()[22], "End success rate:");
  EXPECT_EQ(History()[23], "Average win generation:");
  EXPECT_EQ(Report().Histogram, std::vector<std::string>{Tabbed("Generation|Successrate|Hits")});
  EXPECT_EQ(std::vector<std::string>(History().begin() + 26, History().end()),
            (std::vector<std::string>{"", "Total runs : 0", "", "Histogram", "---------------",
                                      Tabbed("Generation|Successrate|Hits")}));
}

TEST_F(FitnessReportTest, AverageLineKeptWithoutAWin) {
  Monitor.ResetStatistics();
  ReportRun(Population.GenerationsToRun, false, *Small);
  Monitor.SetRunning(false);
  // One finished run is enough for a percentage, but the average has no wins to divide by, so its
  // line stays bare.
  EXPECT_EQ(History()[22], "End success rate: 0.00%");
  EXPECT_EQ(History()[23], "Average win generation:");
}

TEST_F(FitnessReportTest, OperationsNeedAPopulation) {
  Monitor.Population = nullptr;
  // Returning normally is recorded as a failure too, and an exception of another type passes
  // through and fails the test.
  const auto expectFailure = [](const std::function<void()>& operation, const char* message) {
    try {
      operation();
      ADD_FAILURE() << "no failure, expected " << message;
    } catch (const EAssertionFailed& failure) {
      EXPECT_EQ(failure.Message(), message);
      EXPECT_EQ(failure.UnitName(), "fFitnessMonitor");
    }
  };
  expectFailure([&] { Monitor.ResetStatistics(); }, "No population assigned!");
  expectFailure([&] { Monitor.GenerationEvaluated(); }, "No population has been assigned!");
}

TEST_F(FitnessReportTest, WinBeyondTheCountersIsAListError) {
  Monitor.ResetStatistics();
  // Raised after the reset, so there are still 66 counters, for 0 to 65, while the run may now go
  // on past 65. The win in generation 80 has no counter, and counting it throws.
  Population.GenerationsToRun = 100;
  EXPECT_THROW(ReportRun(80, true, *Small), EListError);
}

TEST_F(FitnessReportTest, RunLinesReachTheListener) {
  std::vector<std::string> heard;
  // The listener hears one line for each finished run, with the same text as its table row; the
  // header lines of the reset do not reach it.
  Monitor.OnRunLine = [&](const std::string& line) { heard.push_back(line); };
  ReportTwoRuns();
  EXPECT_EQ(heard,
            (std::vector<std::string>{Tabbed("Won|12|0|14|0|1"), Tabbed("Failed|66|1|15|0|2")}));
}

}  // namespace
