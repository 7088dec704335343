// Statistics over a batch of runs and the report text built from them.
#include <algorithm>
#include <string_view>

#include "uFitnessReport.h"
#include "uNEATStrFunctions.h"

namespace {

// Everything up to and including the space character counts as blank, so tabs and line ends go
// too. The result is a view into the caller's text and must not outlive it.
std::string_view TrimBlanks(std::string_view text) {
  // Without the cast, bytes from 0x80 up would be negative where char is signed and would be
  // trimmed as blanks.
  const auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// UpdateSummaryLines looks for a label inside the line instead of comparing whole lines, because a
// line that has been filled in carries its figures after the label.
bool Contains(const std::string& line, std::string_view part) {
  return line.find(part) != std::string::npos;
}

// The switch has no default, so a value outside the four cases drops through to the throw.
std::string SelectionTypeLine(const TNEATPopulation& population) {
  switch (population.SelectionType) {
    case stFitProp:
      return "  SelectionType : stFitProp";
    case stSpecies:
      return "  SelectionType : smSpecies";
    case stTournament:
      return Format("  SelectionType : stTournament, TSize = %d", population.TournamentSize);
    case stLocalTournament:
      return Format("  SelectionType : stLocalTournament, TSize = %d, TRange = %d",
                    population.TournamentSize, population.TournamentRange);
  }
  throw EAssertionFailed("Unknown selection type!", FitnessMonitorUnitName);
}

std::string TrueFalse(bool value) {
  return IfThenStr(value, "TRUE", "FALSE");
}

// Valid indexes run from 0 to size - 1: with 101 counters, 100 passes, while -1 and 101 go to
// RaiseListIndexError.
std::size_t CheckedIndex(const std::vector<std::int32_t>& counters, std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= counters.size()) RaiseListIndexError(index);
  return static_cast<std::size_t>(index);
}

// The cast comes before the division, so 3 of 4 gives 75 and not 0. The callers make sure that
// Whole is above 0.
double Percentage(std::int32_t part, std::int32_t whole) {
  return static_cast<double>(part) / whole * 100;
}

}  // namespace

void WriteRunSettings(const TNEATPopulation& population, std::vector<std::string>& lines) {
  const TNEATPopulation& p = population;
  lines.push_back(Format("  Individuals : %d", p.PopulationSize));
  lines.push_back(Format("  Generations : %d", p.GenerationsToRun));
  lines.push_back(Format("  Inputs      : %d", p.InputNodeCount));
  lines.push_back(Format("  Outputs     : %d", p.OutputNodeCount));
  lines.push_back(SelectionTypeLine(p));
  // Chances and rates are held as fractions and shown times 100: 0.25 appears as 25.000000%.
  lines.push_back(Format("  ConnectionWeightMutationChance      : %f%%",
                         p.ConnectionWeightMutationChance * 100));
  lines.push_back(Format("  ConnectionMutationBigChangeChance   : %f%%",
                         p.ConnectionMutationBigChangeChance * 100));
  lines.push_back(Format("  WeightPeturbationFactor   : %f", p.WeightPeturbationFactor));
  lines.push_back(Format("  InitialWeightMagnitude    : %f", p.InitialWeightMagnitude));
  lines.push_back(Format("  ReproduceMutateRate   : %f%%", p.ReproduceMutateRate * 100));
  lines.push_back(Format("  Survival Threshold    : %f%%", p.SurvivalThreshold() * 100));
  lines.push_back(Format("  MutateCrossed         : %s", TrueFalse(p.MutateCrossed)));
  lines.push_back(Format("  ActivationIterations  : %d", p.ActivationIterations));
  lines.push_back(Format("  MinSpeciesRelatedness : %f", p.MinSpeciesRelatedness));
  lines.push_back(Format("  SpeciesTargetCount    : %d", p.SpeciesTargetCount));
  lines.push_back(Format("  SpeciesFitness        : %s",
                         IfThenStr(p.SpeciesFitnessMethod == sfmAverageFitness, "Average", "Max")));
  lines.push_back(Format("  Allow Recurencies     : %s", TrueFalse(p.AllowRecurrentLinks)));
}

// The dereference relies on NEATAssert not returning for a null Population. The reference is taken
// afresh in each method that needs it and is not kept between calls.
TNEATPopulation& TFitnessReport::RequirePopulation(const char* message) const {
  NEATAssert(FMonitor.Population != nullptr, message, FitnessMonitorUnitName);
  return *FMonitor.Population;
}

std::int32_t& TFitnessReport::WinsInGeneration(std::int32_t generation) {
  return FMonitor.WinGenerationHistogram[CheckedIndex(FMonitor.WinGenerationHistogram, generation)];
}

std::int32_t TFitnessReport::WinsInGeneration(std::int32_t generation) const {
  return FMonitor.WinGenerationHistogram[CheckedIndex(FMonitor.WinGenerationHistogram, generation)];
}

void TFitnessReport::ResetStatistics(const std::string& startedAt) {
  // Comes first so that a missing population is noticed before any counter or line is cleared.
  const TNEATPopulation& population = RequirePopulation("No population assigned!");
  // One counter for each generation from 0 to GenerationsToRun inclusive, so 100 generations need
  // 101. CreateHistogram and CumulativeSuccess read GenerationsToRun again later; if it has grown
  // past this size, the index check stops them.
  FMonitor.WinGenerationHistogram.assign(
      static_cast<std::size_t>(std::max(population.GenerationsToRun + 1, 0)), 0);
  FMonitor.RunsDone = 0;
  FMonitor.RunsWon = 0;
  FMonitor.WinGenerationSum = 0;

  History.clear();
  History.emplace_back();
  History.push_back(Format("Started : %s", startedAt));
  History.emplace_back();
  History.emplace_back("Population");
  WriteRunSettings(population, History);
  History.emplace_back();
  // UpdateSummaryLines finds this label and the next by their wording and fills them in, so the
  // texts must stay the same in both places.
  History.emplace_back("End success rate:");
  History.emplace_back("Average win generation:");
  History.emplace_back("----------------------");
  // FindSummaryStart recognises the table by the first column, "Result", and takes the next blank
  // line as the table's end. Run lines must therefore follow directly, with no blank between them.
  History.push_back(FormatTabbed("Result|Fin.Gen|Run|Size|Evals|Hidden"));
  Histogram.clear();
}

// Must run before CountFinishedRun: the Run column shows RunsDone as it stands, so the first run
// of a batch is number 0.
std::optional<std::size_t> TFitnessReport::AddRunResultLine() {
  const TNEATPopulation& population = RequirePopulation("No population has been assigned!");
  NEATAssert(population.BestIndividual != nullptr, "BestIndividual not assigned!",
             FitnessMonitorUnitName);
  const TGenotype& best = *population.BestIndividual;
  std::string line;
  // Success is tested first, so a run that reaches the target in its last generation is reported
  // as won, not failed.
  if (population.TargetFitnessReached())
    line = FormatTabbed("Won|%d|%d|%d|%d|%d", population.Generation, FMonitor.RunsDone,
                        best.GetSize(), population.EvaluationCount, best.GetHiddenNodeCount());
  else if (population.Generation >= population.GenerationsToRun)
    line = FormatTabbed("Failed|%d|%d|%d|0|%d", population.Generation + 1, FMonitor.RunsDone,
                        best.GetSize(), best.GetHiddenNodeCount());
  else
    return std::nullopt;
  // A run can end in the generation during which "Stop run" already wrote
  // the summary; its line belongs to the table, not after the summary, where
  // the next rebuild of the summary would delete it.
  const std::size_t index = FindSummaryStart().value_or(History.size());
  History.insert(History.begin() + static_cast<std::ptrdiff_t>(index), line);
  // The index holds only until History changes again; CountFinishedRun leaves History alone, so
  // GenerationEvaluated can still use it after that call.
  return index;
}

void TFitnessReport::CountFinishedRun() {
  const TNEATPopulation& population = RequirePopulation("No population has been assigned!");
  if (population.TargetFitnessReached()) {
    ++FMonitor.RunsDone;
    ++FMonitor.RunsWon;
    // Together with RunsWon this gives the average: wins in generations 10 and 20 make a sum of 30
    // and an average of 15.
    FMonitor.WinGenerationSum += population.Generation;
    ++WinsInGeneration(population.Generation);
  } else if (population.Generation == population.GenerationsToRun) {
    ++FMonitor.RunsDone;
  }
}

// Blank lines in the header are passed over because the search for a blank starts after the
// "Result" line. Without a summary the answer is empty, and AddRunResultLine then appends at the
// end.
std::optional<std::size_t> TFitnessReport::FindSummaryStart() const {
  auto line = std::find_if(History.begin(), History.end(), [](const std::string& text) {
    return TrimBlanks(TextBefore("\t", text)) == "Result";
  });
  if (line == History.end()) return std::nullopt;
  line = std::find_if(line + 1, History.end(),
                      [](const std::string& text) { return TrimBlanks(text).empty(); });
  if (line == History.end()) return std::nullopt;
  return static_cast<std::size_t>(line - History.begin());
}

// While a run is going on, only Histogram and the two header lines change. Otherwise the old
// summary is cut off first and a new one appended last, so repeated calls don't pile up summaries.
void TFitnessReport::CreateHistogram() {
  const TNEATPopulation& population = RequirePopulation("No population assigned!");
  const bool running = population.Running;
  Histogram.clear();
  Histogram.push_back(FormatTabbed("%s|%s|%s", "Generation", "Successrate", "Hits"));

  if (!running)
    if (const auto summaryStart = FindSummaryStart())
      History.erase(History.begin() + static_cast<std::ptrdiff_t>(*summaryStart), History.end());

  // With no finished run there is nothing to divide by: the table keeps just its heading and the
  // header labels stay unfilled.
  if (FMonitor.RunsDone > 0) {
    std::int32_t wonByNow = 0;
    for (std::int32_t generation = 0; generation <= population.GenerationsToRun; ++generation) {
      const std::int32_t wins = WinsInGeneration(generation);
      // Successrate is cumulative, Hits is not: with 4 runs, one won in generation 0 and two in
      // generation 1, the row for generation 1 shows 75 and 50.
      wonByNow += wins;
      Histogram.push_back(FormatTabbed("%d|%f|%f", generation,
                                       Percentage(wonByNow, FMonitor.RunsDone),
                                       Percentage(wins, FMonitor.RunsDone)));
    }
    UpdateSummaryLines(population);
  }

  if (!running) {
    // This blank line is the mark by which FindSummaryStart finds the summary next time; without
    // it the old block would not be removed.
    History.emplace_back();
    History.push_back(Format("Total runs : %d", FMonitor.RunsDone));
    History.emplace_back();
    History.emplace_back("Histogram");
    History.emplace_back("---------------");
    History.insert(History.end(), Histogram.begin(), Histogram.end());
  }
}

// Needs RunsDone above 0, which CreateHistogram checks. Comparing i + 1 with the size also keeps
// an empty History from wrapping round below zero.
void TFitnessReport::UpdateSummaryLines(const TNEATPopulation& population) {
  // The last line is never examined.
  for (std::size_t i = 0; i + 1 < History.size(); ++i) {
    std::string& line = History[i];
    if (Contains(line, "End success rate:"))
      line = Format("End success rate: %f%%", Percentage(FMonitor.RunsWon, FMonitor.RunsDone));
    if (Contains(line, "Average win generation:")) {
      // Without a win there is no average, so the line stays as it is.
      if (FMonitor.RunsWon > 0)
        line = Format("Average win generation: %2.2f, Evals=%f",
                      static_cast<double>(FMonitor.WinGenerationSum) / FMonitor.RunsWon,
                      static_cast<double>(FMonitor.WinGenerationSum + 1) / FMonitor.RunsWon *
                          population.PopulationSize);
      // The header puts this label after the success rate, so both are done and the run lines need
      // no search.
      break;
    }
  }
}

std::vector<TChartPoint> TFitnessReport::CumulativeSuccess() const {
  const TNEATPopulation& population = RequirePopulation("No population has been assigned!");
  std::vector<TChartPoint> points;
  // Guards the division in Percentage, as the same test does in HitPercentageText.
  if (FMonitor.RunsDone <= 0) return points;
  std::int32_t wonByNow = 0;
  for (std::int32_t generation = 0; generation <= population.GenerationsToRun; ++generation) {
    wonByNow += WinsInGeneration(generation);
    points.push_back({static_cast<double>(generation), Percentage(wonByNow, FMonitor.RunsDone)});
  }
  return points;
}

std::string TFitnessReport::HitPercentageText() const {
  if (FMonitor.RunsDone <= 0) return "0%";
  return Format("%f%%", Percentage(FMonitor.RunsWon, FMonitor.RunsDone));
}

std::optional<std::string> TFitnessReport::AverageWinGenerationText() const {
  if (FMonitor.RunsWon <= 0) return std::nullopt;
  return Format("%2.2f", static_cast<double>(FMonitor.WinGenerationSum) / FMonitor.RunsWon);
}

std::optional<std::string> TFitnessReport::AverageEvalsPerWinText() const {
  // Tested before the population is asked for, so that without a win the answer is empty even when
  // none is assigned.
  if (FMonitor.RunsWon <= 0) return std::nullopt;
  const TNEATPopulation& population = RequirePopulation("No population has been assigned!");
  return Format("%2.2f", static_cast<double>(FMonitor.WinGenerationSum) / FMonitor.RunsWon *
                             population.PopulationSize);
}

// Starting a run changes nothing here. CreateHistogram goes by the population's own Running flag,
// not by Value, so the summary is appended only if that flag is already false.
void TReportFitnessMonitor::SetRunning(bool value) {
  if (!value) Report.CreateHistogram();
}

void TReportFitnessMonitor::ResetStatistics() {
  Report.ResetStatistics(LocalDateTimeText());
}

void TReportFitnessMonitor::GenerationEvaluated() {
  const auto line = Report.AddRunResultLine();
  Report.CountFinishedRun();
  // The listener is called after the counters were updated, so RunsDone already includes the run
  // whose line it receives.
  if (line && OnRunLine) OnRunLine(Report.History[*line]);
}
