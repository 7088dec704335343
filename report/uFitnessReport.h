// The fitness monitor's statistics over a batch of runs and its text report,
// without any window: the monitor window shows them, and hosts without a
// display (visaro-cli) print and save them.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "uNeatClasses.h"

inline constexpr const char* FitnessMonitorUnitName = "fFitnessMonitor";

// The settings block of the report header, one line per setting.
void WriteRunSettings(const TNEATPopulation& population, std::vector<std::string>& lines);

// The current date and time in the user's locale.
std::string LocalDateTimeText();

struct TChartPoint {
  double X = 0;
  double Y = 0;
};

// Keeps the counters of a monitor (RunsDone, RunsWon, WinGenerationSum,
// WinGenerationHistogram) and the report built from them. Every population
// value is read from the monitor's Population at the moment of use.
class TFitnessReport {
 public:
  explicit TFitnessReport(TfrmFitnessMonitorBase& monitor) : FMonitor(monitor) {}

  // The report, one entry per line.
  std::vector<std::string> History;
  // The table of the last histogram.
  std::vector<std::string> Histogram;

  // Starts a new batch: zero counters for every generation of a run, and a
  // report that holds only the header. StartedAt is the date and time shown.
  void ResetStatistics(const std::string& startedAt);

  // Adds the Won or Failed line when the generation just evaluated ends the
  // run, and returns the line's index in History.
  std::optional<std::size_t> AddRunResultLine();
  // Counts the generation just evaluated when it ends the run. Call after
  // everything that shows the runs finished before it.
  void CountFinishedRun();

  // Rebuilds the histogram and the header's summary lines; once no run is
  // going on, it also appends the summary block (replacing an earlier one).
  void CreateHistogram();

  // Per generation number, the percentage of the finished runs won by then;
  // empty before the first finished run.
  std::vector<TChartPoint> CumulativeSuccess() const;

  // The texts of the statistics labels. The averages exist only once a run
  // was won.
  std::string HitPercentageText() const;
  std::optional<std::string> AverageWinGenerationText() const;
  std::optional<std::string> AverageEvalsPerWinText() const;

 private:
  TNEATPopulation& RequirePopulation(const char* message) const;
  // Checked access to the counter of one generation number.
  std::int32_t& WinsInGeneration(std::int32_t generation);
  std::int32_t WinsInGeneration(std::int32_t generation) const;
  // Where the summary that follows the table of run lines starts, if any.
  std::optional<std::size_t> FindSummaryStart() const;
  void UpdateSummaryLines(const TNEATPopulation& population);

  TfrmFitnessMonitorBase& FMonitor;
};

// A monitor without a window: it keeps the statistics and the report as the
// monitor window does, for hosts without a display.
class TReportFitnessMonitor : public TfrmFitnessMonitorBase {
 public:
  explicit TReportFitnessMonitor(TComponent* owner) : TfrmFitnessMonitorBase(owner) {}

  TFitnessReport Report{*this};
  // Hears every finished run's report line as it is written.
  std::function<void(const std::string& line)> OnRunLine;

  void SetTargetFitness(double value) override { MaxFitness = value; }
  void SetRunning(bool value) override;
  void ResetStatistics() override;
  void GenerationEvaluated() override;
};

// Writing the report file failed; the text names the file and the reason.
class EReportFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes Lines to FileName, each ended by CR LF. The file is written under a
// temporary name in the same folder and renamed over FileName, so a failed
// write leaves an existing file as it was. Throws EReportFileError.
void SaveReport(const std::vector<std::string>& lines, const std::string& fileName);
