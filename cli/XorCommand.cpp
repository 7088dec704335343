// visaro-cli xor: the engine's own batch runs on the XOR problem, so that its
// evolution can be checked and measured without a display.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "uCliCommands.h"
#include "uCliSignals.h"
#include "uFitnessReport.h"
#include "uNEATPlatform.h"
#include "uNEATRandom.h"
#include "uNEATStrFunctions.h"
#include "uNeatClasses.h"
#include "uTransferFunctionClasses.h"
#include "uXorProblem.h"

namespace {

// ---------------------------------------------------------------------------
// Options

struct TXorOptions {
  // The initialisers of this struct are the defaults themselves: ParseOptions starts from them and
  // PrintHelp prints them, so a change here reaches both.
  int Runs = 100;
  // Kept optional so that --seed 0 counts as a given seed; unset means that Randomize chooses one.
  std::optional<std::uint32_t> Seed;
  int PopulationSize = 150;
  int Generations = 300;
  TSelectionType Selection = stSpecies;
  int Iterations = 0;
  double Target = 3.9;
  // Empty means that no report is written. ParseOptions refuses an empty name, so --report cannot
  // switch the report off by accident.
  std::string ReportFile;
  // The functions new and mutated nodes draw from; Sigmoid alone unless given.
  std::optional<TTransferFunctionChoice> Blocks;
  bool Help = false;
};

// The ranges of the options. A population or a number of generations
// beyond them would not fit in memory (the report keeps a line per
// generation); more passes than the engine runs are not taken.
constexpr int MaxRuns = 1000000;
constexpr int MaxPopulation = 100000;
constexpr int MaxGenerations = 100000;
constexpr double MaxTarget = 4.0;

struct TSelectionName {
  const char* Name;
  TSelectionType Type;
};
// Serves both directions, from name to type in ParseSelection and back in SelectionName. The help
// and ParseSelection's error spell the names out themselves, so a new row needs changes there too.
constexpr TSelectionName SelectionNames[] = {{"species", stSpecies},
                                             {"fitprop", stFitProp},
                                             {"tournament", stTournament},
                                             {"localtournament", stLocalTournament}};

// A bad command line; the text names the option.
class EUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

const char* SelectionName(TSelectionType type) {
  for (const TSelectionName& entry : SelectionNames)
    if (entry.Type == type) return entry.Name;
  // Reached only for a type that has no row in the table.
  return "?";
}

// The functions --blocks takes, in their registry order.
std::string FunctionNameList() {
  std::string names;
  for (const char* name : TransferFunctionNames)
    names += (names.empty() ? "" : ", ") + std::string(name);
  return names;
}

void PrintHelp() {
  // A default-constructed object supplies the default values. The arguments after the text must
  // keep the order of its conversions, limit before default where an option has both.
  const TXorOptions defaults;
  std::printf(
      "Usage: visaro-cli xor [OPTIONS]\n"
      "\n"
      "Evolves networks that compute XOR (a bias input fed 1, two operands, one output)\n"
      "in a batch of runs, prints one line per finished run and a summary. Fitness is\n"
      "4 minus the squared errors over the four cases; a run is won once the best\n"
      "network reaches the target.\n"
      "\n"
      "Options:\n"
      "  --runs N           runs in the batch, 1 to %d (default %d)\n"
      "  --seed N           seed of the random generator, 0 to 4294967295 (default: from\n"
      "                     the clock; the seed used is printed)\n"
      "  --population N     genotypes per generation, 1 to %d (default %d)\n"
      "  --generations N    generations bred per run at most, 0 to %d (default %d)\n"
      "  --selection S      species, fitprop, tournament or localtournament (default %s)\n"
      "  --iterations K     network passes per case, 1 to %d; 0 = one per layer of the\n"
      "                     network, -1 = until it settles, at most 20 (default %d)\n"
      "  --target F         fitness that wins a run, 0 to 4 (default %s)\n"
      "  --report FILE      also write the fitness monitor's report of the batch to FILE\n"
      "                     (header with the settings, run lines, histogram; CR LF)\n"
      "  --blocks NAME,...  the transfer functions new and mutated nodes draw from\n"
      "                     (default Sigmoid), of Sigmoid, Gaussian, Sine, Cosine,\n"
      "                     Linear, Absolute, Step, Triangle, Product\n"
      "  --help             this text\n"
      "\n"
      "Ctrl-C stops the batch after the generation being evaluated and prints the\n"
      "summary of the runs finished so far; a second Ctrl-C, SIGTERM or SIGHUP ends\n"
      "it at once. A batch that does not fit in memory ends with exit status 1.\n",
      MaxRuns, defaults.Runs, MaxPopulation, defaults.PopulationSize, MaxGenerations,
      defaults.Generations, SelectionName(defaults.Selection), MaxActivationPasses,
      defaults.Iterations, Format("%f", defaults.Target).c_str());
}

TTransferFunctionChoice ParseBlocks(const std::string& option, const std::string& text) {
  std::vector<std::string> names;
  std::size_t start = 0;
  // The condition includes text.size(), and a missing comma counts as one at the end, so the last
  // name is not lost. "Sine,Step" gives the pieces 0 to 4 and 5 to 9; then start is 10 and the
  // loop ends.
  while (start <= text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    // Empty pieces are skipped: "Sigmoid,,Sine," gives two names, while "" or "," gives none and
    // is refused below.
    if (comma > start) names.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  if (names.empty())
    throw EUsageError(option + " needs at least one transfer function, of " + FunctionNameList());
  // RunXor turns only EUsageError into a usage message, so the conversion error for an unknown
  // name is translated and the list of functions added.
  try {
    return TTransferFunctionChoice::Named(names);
  } catch (const EConvertError& error) {
    throw EUsageError(option + ": " + error.what() + "; the functions are " + FunctionNameList());
  }
}

// A template because the seed needs the whole unsigned range up to 4294967295, which an int cannot
// hold. The type follows from the bounds or is named by the caller.
template <class T>
T ParseInteger(const std::string& option, const std::string& text, T lowest, T highest) {
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The parse must use up the whole text, so "12x" fails, as does an empty text. A number too
  // large for T sets the error code and is refused before its value matters.
  if (error != std::errc() || end != text.data() + text.size() || value < lowest || value > highest)
    throw EUsageError(option + " needs a whole number from " + std::to_string(lowest) + " to " +
                      std::to_string(highest) + ", not '" + text + "'");
  return value;
}

double ParseReal(const std::string& option, const std::string& text, double lowest,
                 double highest) {
  // Either decimal separator, whatever the locale.
  std::string normalized = text;
  // from_chars knows only the point, so "3,9" is read as 3.9. The error message still quotes the
  // text as it was typed.
  std::replace(normalized.begin(), normalized.end(), ',', '.');
  double value = 0;
  const auto [end, error] =
      std::from_chars(normalized.data(), normalized.data() + normalized.size(), value);
  // from_chars accepts "inf" and "nan", and a NaN would slip through both range comparisons
  // because each is false for it; isfinite stops it.
  if (error != std::errc() || end != normalized.data() + normalized.size() ||
      !std::isfinite(value) || value < lowest || value > highest)
    throw EUsageError(option + " needs a number from " + Format("%g", lowest) + " to " +
                      Format("%g", highest) + ", not '" + text + "'");
  return value;
}

// The comparison is exact, so upper case letters are refused.
TSelectionType ParseSelection(const std::string& option, const std::string& text) {
  for (const TSelectionName& entry : SelectionNames)
    if (text == entry.Name) return entry.Type;
  throw EUsageError(option + " needs species, fitprop, tournament or localtournament, not '" +
                    text + "'");
}

TXorOptions ParseOptions(const std::vector<std::string>& arguments) {
  TXorOptions options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string option = arguments[i];
    std::optional<std::string> value;
    // Splits "--runs=5" into the option and its value. Only the first equals sign counts, so a
    // file name given to --report may contain more of them.
    if (const std::size_t equals = option.find('=');
        option.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = option.substr(equals + 1);
      option.resize(equals);
    }
    // Parsing goes on after --help, so a mistake elsewhere on the command line is still reported
    // as an error and the help is not printed.
    if (option == "--help" || option == "-h") {
      options.Help = true;
      continue;
    }
    // Prefers the inline value; otherwise it takes the following word and moves i, captured by
    // reference, so that the loop does not read that word as an option. Branches call it only once
    // the option is known.
    auto next = [&]() -> std::string {
      if (value) return *value;
      if (i + 1 >= arguments.size()) throw EUsageError(option + " needs a value");
      return arguments[++i];
    };
    if (option == "--runs")
      options.Runs = ParseInteger(option, next(), 1, MaxRuns);
    else if (option == "--seed")
      options.Seed = ParseInteger<std::uint32_t>(option, next(), 0, UINT32_MAX);
    else if (option == "--population")
      options.PopulationSize = ParseInteger(option, next(), 1, MaxPopulation);
    else if (option == "--generations")
      options.Generations = ParseInteger(option, next(), 0, MaxGenerations);
    else if (option == "--selection")
      options.Selection = ParseSelection(option, next());
    else if (option == "--iterations")
      options.Iterations = ParseInteger(option, next(), -1, MaxActivationPasses);
    else if (option == "--target")
      options.Target = ParseReal(option, next(), 0, MaxTarget);
    else if (option == "--blocks")
      options.Blocks = ParseBlocks(option, next());
    else if (option == "--report") {
      options.ReportFile = next();
      // Catches both "--report=" and an empty separate word, since an empty name would later read
      // as no report wanted.
      if (options.ReportFile.empty()) throw EUsageError(option + " needs a file name");
    } else
      throw EUsageError("unknown option '" + arguments[i] + "'");
  }
  // The local tournament's window of 14 slots must fit twice around the ring.
  if (options.Selection == stLocalTournament && options.PopulationSize < 7)
    throw EUsageError("--population needs at least 7 genotypes with --selection localtournament");
  return options;
}

// ---------------------------------------------------------------------------
// Ctrl-C

// Set by the first Ctrl-C of the batch; a second one ends the program at
// once (uCliSignals.h).
std::atomic<bool> InterruptRequested{false};

// ---------------------------------------------------------------------------
// Results

struct TRunResult {
  bool Won = false;
  int Generation = 0;
  int Evaluations = 0;
  int HiddenNodes = 0;
  double Seconds = 0;
};

// A terminal line on standard error that is rewritten in place.
class TProgressLine {
 public:
  // Output that goes to a file or pipe gets no progress at all: Show and Clear then return at
  // once.
  TProgressLine() : FEnabled(isatty(STDERR_FILENO) == 1) {}

  // Redraws at most ten times a second; Text is only asked for then.
  template <class TText>
  void Show(const TText& text) {
    if (!FEnabled) return;
    const auto now = std::chrono::steady_clock::now();
    // The time limit holds only while a line is on screen. After Clear the next call draws
    // immediately, so progress returns right after a finished run's line.
    if (FShown && now - FLastShown < std::chrono::milliseconds(100)) return;
    FLastShown = now;
    // Has to come before FLength is changed, because it wipes as many columns as the old line had.
    Clear();
    const std::string line = text();
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    FShown = true;
    FLength = line.size();
  }
  void Clear() {
    if (!FEnabled || !FShown) return;
    // The star takes the field width from FLength, so the empty string is padded to that many
    // blanks. The second carriage return puts the cursor back at the start for whatever is printed
    // next.
    std::fprintf(stderr, "\r%*s\r", static_cast<int>(FLength), "");
    std::fflush(stderr);
    FShown = false;
  }

 private:
  bool FEnabled;
  bool FShown = false;
  std::size_t FLength = 0;
  std::chrono::steady_clock::time_point FLastShown{};
};

// The batch's fitness monitor: it keeps the fitness monitor's statistics and
// report, and prints every finished run's report line as it is written.
class TXorRunRecorder : public TReportFitnessMonitor {
 public:
  TXorRunRecorder(TNEATPopulation* owner, int runCount, std::vector<TRunResult>& results)
      : TReportFitnessMonitor(owner), FRunCount(runCount), FResults(results) {
    // The base class passes its run lines to this hook, which is how RunFinished gets called. The
    // hook captures this object, so it must not be called after the recorder is gone.
    OnRunLine = [this](const std::string& line) { RunFinished(line); };
  }

  // Empties the results together with the base class's statistics, so that both describe the same
  // batch, and restarts the clock of the first run.
  void ResetStatistics() override {
    TReportFitnessMonitor::ResetStatistics();
    FResults.clear();
    FRunStarted = std::chrono::steady_clock::now();
  }
  void SetRunning(bool running) override {
    TReportFitnessMonitor::SetRunning(running);
    // Removes the progress line when the batch stops, so the summary does not start behind it.
    if (!running) FProgress.Clear();
  }
  // The base class does its own work first; the progress text then reads its counters. RunsDone +
  // 1 is the run in progress: with none finished out of 100 it says "run 1 of 100".
  void GenerationEvaluated() override {
    TReportFitnessMonitor::GenerationEvaluated();
    const TNEATPopulation& population = *Population;
    FProgress.Show([&] {
      return Format("run %d of %d, generation %d, %d won", RunsDone + 1, FRunCount,
                    population.Generation, RunsWon);
    });
  }

 private:
  // Reads the run's result from the population itself, so it must be called while the population
  // still holds the finished run and before the next one is built.
  void RunFinished(const std::string& line) {
    const TNEATPopulation& population = *Population;
    FProgress.Clear();
    std::printf("%s\n", line.c_str());
    // Sends each line out at once, so a batch whose output is piped can be followed, and lines
    // already printed survive an abrupt end.
    std::fflush(stdout);
    const auto now = std::chrono::steady_clock::now();
    // The values follow the order of TRunResult's fields; the two must be changed together.
    FResults.push_back({population.TargetFitnessReached(), population.Generation,
                        population.EvaluationCount, population.BestIndividual->GetHiddenNodeCount(),
                        std::chrono::duration<double>(now - FRunStarted).count()});
    // The same instant ends one run and starts the next, so no time between runs goes uncounted.
    FRunStarted = now;
  }

  int FRunCount;
  std::vector<TRunResult>& FResults;
  TProgressLine FProgress;
  // The end of the last run: a run's time includes building its initial population.
  std::chrono::steady_clock::time_point FRunStarted = std::chrono::steady_clock::now();
};

// The host of the batch: it hands the population its monitor and turns a
// Ctrl-C into StopRun between two evaluations.
class TXorPlatform : public TNEATPlatform {
 public:
  TXorPlatform(int runCount, std::vector<TRunResult>& results)
      : FRunCount(runCount), FResults(results) {}

  void ProcessMessages() override {
    // Before the monitor is created there is no population to stop. The Stopped test keeps the
    // request from being passed on again at later calls, since the flag stays set.
    if (InterruptRequested.load() && FPopulation && !FPopulation->Stopped) FPopulation->StopRun();
  }
  // A command-line batch runs at the priority it was started with: the user
  // chose to run it, and its speed is what it measures.
  void LowerPriorityToIdle() override {}
  TfrmFitnessMonitorBase* CreateFitnessMonitor(TNEATPopulation& population) override {
    // Remembers the population for ProcessMessages, which may therefore run only while that
    // population exists.
    FPopulation = &population;
    return new TXorRunRecorder(&population, FRunCount, FResults);
  }

 private:
  int FRunCount;
  std::vector<TRunResult>& FResults;
  TNEATPopulation* FPopulation = nullptr;
};

// Needs at least one value, as an empty list would divide zero by zero; MeanText tests for that
// first.
double Mean(const std::vector<double>& values) {
  double sum = 0;
  for (double value : values) sum += value;
  return sum / static_cast<double>(values.size());
}

// Takes a copy, because sorting would disturb the caller's order. 3, 1, 2 gives 2; 1, 2, 3, 10
// gives 2.5. The list must not be empty: PrintSummary prints a dash in that case.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::string MeanText(const std::vector<double>& values) {
  return values.empty() ? std::string("-") : Format("%f", Mean(values));
}

// The summary; the timing lines come last so that a comparison of two runs
// of one seed can leave them out.
void PrintSummary(const std::vector<TRunResult>& results, double seconds, long long evaluations) {
  std::vector<double> winGenerations, winEvaluations, winHiddenNodes;
  double longestRun = 0;
  for (const TRunResult& result : results) {
    // Taken before lost runs are skipped, so the longest run may be a lost one, while the means
    // and the median describe winners only.
    longestRun = std::max(longestRun, result.Seconds);
    if (!result.Won) continue;
    winGenerations.push_back(result.Generation);
    winEvaluations.push_back(result.Evaluations);
    winHiddenNodes.push_back(result.HiddenNodes);
  }
  const int runs = static_cast<int>(results.size());
  const int won = static_cast<int>(winGenerations.size());
  std::printf("\n");
  std::printf("Runs: %d\n", runs);
  std::printf("Runs won: %d\n", won);
  // The 100.0 keeps the division from being a whole-number one: 1 win in 8 runs gives 12.5. With
  // no finished run, as after an early Ctrl-C, the rate is 0.
  std::printf("Success rate: %s%%\n", Format("%f", runs > 0 ? 100.0 * won / runs : 0.0).c_str());
  std::printf("Mean winning generation: %s\n", MeanText(winGenerations).c_str());
  std::printf("Median winning generation: %s\n",
              winGenerations.empty() ? "-" : Format("%f", Median(winGenerations)).c_str());
  std::printf("Mean evaluations per win: %s\n", MeanText(winEvaluations).c_str());
  std::printf("Mean hidden nodes of the winners: %s\n", MeanText(winHiddenNodes).c_str());
  std::printf("Wall time: %s s\n", Format("%f", seconds).c_str());
  std::printf("Longest run: %s s\n", Format("%.3f", longestRun).c_str());
  // The evaluations include those of a run that was cut short, as does the time, so the rate stays
  // right after an interruption.
  std::printf("Evaluations per second: %s\n",
              seconds > 0 ? Format("%d", std::llround(evaluations / seconds)).c_str() : "-");
}

void PrintSettings(const TXorOptions& options, std::uint32_t seed) {
  std::printf("Seed: %s\n", Format("%d", seed).c_str());
  std::printf("Selection: %s\n", SelectionName(options.Selection));
  std::printf("Population: %d\n", options.PopulationSize);
  std::printf("Generations: %d\n", options.Generations);
  std::printf("Iterations: %d\n", options.Iterations);
  std::printf("Target: %s\n", Format("%f", options.Target).c_str());
  if (options.Blocks) {
    std::string names;
    // Joined by commas without blanks, so the printed list can be given back to --blocks.
    for (const std::string& name : options.Blocks->Names())
      names += (names.empty() ? "" : ",") + name;
    std::printf("Blocks: %s\n", names.c_str());
  }
  std::printf("\n%s\n", FormatTabbed("Result|Fin.Gen|Run|Size|Evals|Hidden").c_str());
  // Shows the settings and the column heading before the batch starts, even when the output is
  // buffered.
  std::fflush(stdout);
}

int RunXor(const std::vector<std::string>& arguments) {
  TXorOptions options;
  try {
    options = ParseOptions(arguments);
  } catch (const EUsageError& error) {
    std::fprintf(stderr, "visaro-cli xor: %s\nTry 'visaro-cli xor --help'.\n",
                 PrintableText(error.what()).c_str());
    return ExitUsage;
  }
  if (options.Help) {
    PrintHelp();
    return 0;
  }

  if (options.Seed)
    RandomGenerator.SetSeed(*options.Seed);
  else
    Randomize();
  // Prints the generator's seed, not the option, so a batch seeded from the clock can be repeated
  // with --seed.
  PrintSettings(options, RandomGenerator.Seed());

  // Declared before the platform, which keeps a reference to it and passes that on to the
  // recorder. It outlives the population, so the summary can use it afterwards.
  std::vector<TRunResult> results;
  TXorPlatform platform(options.Runs, results);
  // Declared after the platform it refers to, and so destroyed before it.
  TInstalledPlatform installed(platform);
  // Cleared before the handler is set up; the other way round, a Ctrl-C arriving in between would
  // be lost.
  InterruptRequested = false;
  // The handler only sets an atomic flag. The batch itself stops later, when ProcessMessages sees
  // the flag.
  const TInterruptRequest interrupt([] { InterruptRequested = true; });
  long long evaluations = 0;
  double seconds = 0;
  std::vector<std::string> report;
  RegisterAllTransferFunctions();
  try {
    TNEATPopulation population(nullptr);
    // Comes first, so that the settings below override what it sets. Without --blocks its choice
    // of transfer functions stands.
    SetUpXorPopulation(population);
    if (options.Blocks) population.TransferFunctionChoice = *options.Blocks;
    // Counts each call, including those of a run that never finishes and so has no entry in
    // results. The counter lives outside the block because the summary is printed after the
    // population is gone.
    population.OnCalculateFitness = [&evaluations](TNEATPopulation&, TGenotype& genotype) {
      ++evaluations;
      return XorFitness(genotype);
    };
    population.PopulationSize = options.PopulationSize;
    population.GenerationsToRun = options.Generations;
    population.SelectionType = options.Selection;
    population.ActivationIterations = options.Iterations;
    population.TargetFitness = options.Target;
    // The run lines, the results and the report all come from the monitor that TXorPlatform
    // creates; without it the summary would show no runs.
    population.UseFitnessMonitor = true;

    const auto started = std::chrono::steady_clock::now();
    population.StartRun(options.Runs, true);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // The monitor is reached through the population, so its history is copied out before the
    // population leaves scope. With another kind of monitor the cast gives null and the report
    // stays empty.
    if (const auto* monitor = dynamic_cast<const TReportFitnessMonitor*>(population.FitnessMonitor))
      report = monitor->Report.History;
  } catch (const std::bad_alloc&) {
    // The population is gone again, and with it what it held.
    std::fflush(stdout);
    std::fprintf(stderr,
                 "visaro-cli xor: there is not enough memory for a population of %d genotypes; "
                 "try a smaller --population\n",
                 options.PopulationSize);
    // Leaves before the summary and the report, although lines of runs already finished have been
    // printed.
    return 1;
  }
  PrintSummary(results, seconds, evaluations);
  // An interrupted batch gets this far too, so its report is written before the exit status tells
  // of the interruption.
  if (!options.ReportFile.empty()) SaveReport(report, options.ReportFile);
  if (InterruptRequested.load()) {
    std::fprintf(stderr, "visaro-cli xor: interrupted after %d finished runs\n",
                 static_cast<int>(results.size()));
    // The shell's convention for a program ended by a signal: SIGINT is 2, which gives 130.
    return 128 + SIGINT;
  }
  return 0;
}

// This static object ties RunXor to the name "xor" when it is constructed.
const TCliCommandRegistration XorRegistration(
    "xor", "evolve XOR networks in a batch of runs and report them", RunXor);

}  // namespace
