// visaro-cli xor run as a separate program: what it prints, that a seed
// repeats its batch, how it refuses bad command lines, and Ctrl-C.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "uCliRunner.h"
#include "uFileBytes.h"
#include "uWaitLimit.h"

namespace {

// ExitCode starts at -1, which no finished process gives: Ended yields either 0 to 255 or 128 plus
// a signal number.
struct TOutput {
  int ExitCode = -1;
  std::vector<std::string> Lines;
  std::string Errors;
};

// Blank lines stay as empty strings, but the newline that ends the text adds none: "a\n\nb\n"
// gives "a", "" and "b". The fixed line numbers used in the tests below rely on this.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// visaro-cli in the C locale, which pins the decimal separator.
TCliCommand XorCommand(const std::vector<std::string>& arguments) {
  return {.Arguments = arguments, .Environment = {{"LC_ALL", "C"}}};
}

// Only standard output is split. The error text stays whole, so a test can compare it exactly or
// search it for a phrase.
TOutput OutputOf(const TCliRun& run) {
  return {run.ExitCode, SplitLines(run.Out), run.Error};
}

TOutput RunCli(const std::vector<std::string>& arguments) {
  return OutputOf(RunCommand(XorCommand(arguments)));
}

// The groups follow the printed header: result, final generation, run, size, evaluations, hidden.
// Used with regex_match, the pattern must fit the whole line, so the header and the summary lines
// never pass for a run.
const std::regex RunLine(R"((Won|Failed)\t(\d+)\t(\d+)\t(\d+)\t(\d+)\t(\d+))");

// Keeps the printed order, so comparing two results also compares the order of the runs.
std::vector<std::string> RunLines(const TOutput& output) {
  std::vector<std::string> lines;
  for (const std::string& line : output.Lines)
    if (std::regex_match(line, RunLine)) lines.push_back(line);
  return lines;
}

// Everything but the lines that measure time.
std::vector<std::string> WithoutTimings(const std::vector<std::string>& lines) {
  // rfind with position 0 can match only at the very start of a line, which makes each test below
  // a check for a prefix.
  std::vector<std::string> kept;
  for (const std::string& line : lines)
    if (line.rfind("Wall time:", 0) != 0 && line.rfind("Longest run:", 0) != 0 &&
        line.rfind("Evaluations per second:", 0) != 0)
      kept.push_back(line);
  return kept;
}

TEST(CliXorTest, PrintsSettingsOneReportLinePerRunAndASummary) {
  const TOutput output =
      RunCli({"xor", "--runs", "4", "--seed", "42", "--population", "60", "--generations", "30"});
  ASSERT_EQ(output.ExitCode, 0) << output.Errors;
  EXPECT_EQ(output.Errors, "");
  const std::vector<std::string> expectedStart = {"Seed: 42",
                                                  "Selection: species",
                                                  "Population: 60",
                                                  "Generations: 30",
                                                  "Iterations: 0",
                                                  "Target: 3.90",
                                                  "",
                                                  "Result\tFin.Gen\tRun\tSize\tEvals\tHidden"};
  ASSERT_GE(output.Lines.size(), expectedStart.size() + 4);
  EXPECT_EQ(std::vector<std::string>(output.Lines.begin(), output.Lines.begin() + 8),
            expectedStart);

  int won = 0;
  for (int run = 0; run < 4; ++run) {
    const std::string& line = output.Lines[8 + static_cast<std::size_t>(run)];
    std::smatch fields;
    ASSERT_TRUE(std::regex_match(line, fields, RunLine)) << line;
    EXPECT_EQ(std::stoi(fields[3]), run);
    // Generations count from 0: a win in generation 4 must show (4 + 1) * 60 = 300 evaluations.
    const int finalGeneration = std::stoi(fields[2]);
    if (fields[1] == "Won") {
      ++won;
      // Every generation up to the winning one was evaluated in full.
      EXPECT_EQ(std::stoi(fields[5]), (finalGeneration + 1) * 60) << line;
    } else {
      // A failed run shows one more than the limit of 30 generations, and no evaluations, so its
      // figures can't be mistaken for a win in the last generation.
      EXPECT_EQ(finalGeneration, 31) << line;
      EXPECT_EQ(fields[5], "0") << line;
    }
    EXPECT_GE(std::stoi(fields[4]), 4 + 3) << line;
  }

  const std::vector<std::string> summary(output.Lines.begin() + 12, output.Lines.end());
  // Labels are compared as prefixes, because most of the values after them depend on the batch or
  // the clock. A new, dropped or moved summary line must be matched here, as both the count and
  // the order are checked.
  const std::vector<std::string> labels = {"",
                                           "Runs: 4",
                                           "Runs won: " + std::to_string(won),
                                           "Success rate: ",
                                           "Mean winning generation: ",
                                           "Median winning generation: ",
                                           "Mean evaluations per win: ",
                                           "Mean hidden nodes of the winners: ",
                                           "Wall time: ",
                                           "Longest run: ",
                                           "Evaluations per second: "};
  ASSERT_EQ(summary.size(), labels.size());
  for (std::size_t i = 0; i < labels.size(); ++i)
    EXPECT_EQ(summary[i].substr(0, labels[i].size()), labels[i]) << summary[i];
  char rate[32];
  // Each of the four runs is worth 25 percent, so three wins must print "Success rate: 75.00%".
  // This checks the whole line, where the loop above checked only its label.
  std::snprintf(rate, sizeof rate, "Success rate: %.2f%%", 25.0 * won);
  EXPECT_EQ(summary[3], rate);
}

TEST(CliXorTest, TheSameSeedRepeatsTheBatchLineForLine) {
  struct TCase {
    std::vector<std::string> Arguments;
  };
  // Every entry must keep its run count at index 2, which the loop reads back. The entries also
  // cover both ways to give a value, "--selection x" and "--selection=x", and a target written
  // with a comma, which has to be accepted even in the C locale.
  const TCase cases[] = {
      {{"xor", "--runs", "5", "--seed", "7", "--population", "50"}},
      {{"xor", "--runs", "5", "--seed", "7", "--population", "50", "--selection", "fitprop"}},
      {{"xor", "--runs", "3", "--seed", "7", "--population", "30", "--selection=tournament",
        "--iterations", "-1"}},
      {{"xor", "--runs", "3", "--seed", "7", "--selection", "localtournament", "--target", "3,5"}},
  };
  for (const TCase& testCase : cases) {
    const TOutput first = RunCli(testCase.Arguments);
    const TOutput second = RunCli(testCase.Arguments);
    ASSERT_EQ(first.ExitCode, 0) << first.Errors;
    // The two batches are separate processes, so nothing but the arguments can carry over from one
    // to the other. The timing lines are dropped because they differ even between equal batches.
    EXPECT_EQ(WithoutTimings(first.Lines), WithoutTimings(second.Lines))
        << testCase.Arguments.back();
    EXPECT_EQ(RunLines(first).size(), std::stoul(testCase.Arguments[2]));
  }
  // The same command as cases[0] but for seed 8 in place of 7. Without this check, a program that
  // ignored the seed and always bred the same batch would pass.
  const TOutput otherSeed = RunCli({"xor", "--runs", "5", "--seed", "8", "--population", "50"});
  EXPECT_NE(RunLines(otherSeed), RunLines(RunCli(cases[0].Arguments)));
}

// The seed differs from one start to the next, so only the form of the line can be checked, not
// its number.
TEST(CliXorTest, WithoutSeedTheClockSeedIsPrinted) {
  const TOutput output = RunCli({"xor", "--runs", "1", "--population", "20", "--generations", "2"});
  ASSERT_EQ(output.ExitCode, 0) << output.Errors;
  ASSERT_FALSE(output.Lines.empty());
  EXPECT_TRUE(std::regex_match(output.Lines[0], std::regex(R"(Seed: \d+)"))) << output.Lines[0];
}

// A refusal has three parts: exit status 2, the option named in the error text, and nothing on
// standard output, so the command line must be judged before the settings are printed.
TEST(CliXorTest, BadCommandLinesNameTheOptionAndExitWithTwo) {
  struct TCase {
    std::vector<std::string> Arguments;
    std::string Named;
  };
  // Several values lie just past a limit: 4294967296 is 2 to the power 32, one more than 32
  // unsigned bits hold, and 100001, 1000001 and 1001 are one above the maximum in their messages.
  // A population of 6 is within its range and is refused only together with localtournament.
  const TCase cases[] = {
      {{"--runs", "abc"}, "--runs"},
      {{"--runs", "0"}, "--runs"},
      {{"--runs"}, "--runs"},
      {{"--seed", "-1"}, "--seed"},
      {{"--seed", "4294967296"}, "--seed"},
      {{"--population", "1.5"}, "--population"},
      {{"--generations", "-3"}, "--generations"},
      {{"--selection", "fast"}, "--selection"},
      {{"--iterations", "-2"}, "--iterations"},
      {{"--target", "nan"}, "--target"},
      {{"--target=high"}, "--target"},
      {{"--population", "6", "--selection", "localtournament"}, "--population"},
      {{"--population", "1000000000"}, "--population needs a whole number from 1 to 100000"},
      {{"--generations", "100001"}, "--generations needs a whole number from 0 to 100000"},
      {{"--runs", "1000001"}, "--runs needs a whole number from 1 to 1000000"},
      {{"--iterations", "1001"}, "--iterations needs a whole number from -1 to 1000"},
      {{"--target", "5"}, "--target needs a number from 0 to 4, not '5'"},
      {{"--target", "-0.5"}, "--target needs a number from 0 to 4"},
      {{"--frobnicate"}, "--frobnicate"},
      {{"--report"}, "--report"},
      {{"--report="}, "--report"},
  };
  for (const TCase& testCase : cases) {
    std::vector<std::string> arguments = {"xor"};
    arguments.insert(arguments.end(), testCase.Arguments.begin(), testCase.Arguments.end());
    const TOutput output = RunCli(arguments);
    EXPECT_EQ(output.ExitCode, 2) << testCase.Named;
    // Named is searched for as a substring, so a case can give just the option or a longer piece
    // of the message.
    EXPECT_NE(output.Errors.find(testCase.Named), std::string::npos) << output.Errors;
    EXPECT_TRUE(output.Lines.empty()) << testCase.Named;
  }
}

// --blocks chooses what new and mutated nodes draw from: Sigmoid alone is
// the batch without it, draw for draw; other functions breed other runs.
TEST(CliXorTest, BlocksChooseTheFunctionsNodesDrawFrom) {
  const std::vector<std::string> batch = {
      "xor", "--runs", "3", "--seed", "11", "--population", "40", "--generations", "15"};
  // Works on a copy of batch, so the three command lines differ only in what is appended; an empty
  // list gives the plain batch.
  auto with = [&](const std::vector<std::string>& more) {
    std::vector<std::string> arguments = batch;
    arguments.insert(arguments.end(), more.begin(), more.end());
    return RunCli(arguments);
  };
  const TOutput plain = with({});
  const TOutput sigmoid = with({"--blocks", "sigmoid"});
  const TOutput periodic = with({"--blocks=Sine,Step,Product"});
  for (const TOutput* output : {&plain, &sigmoid, &periodic}) ASSERT_EQ(output->ExitCode, 0);
  // Only the run lines are compared, as the full outputs differ by the Blocks line and the
  // timings.
  EXPECT_EQ(RunLines(sigmoid), RunLines(plain));
  EXPECT_NE(std::find(sigmoid.Lines.begin(), sigmoid.Lines.end(), "Blocks: Sigmoid"),
            sigmoid.Lines.end());
  EXPECT_NE(std::find(periodic.Lines.begin(), periodic.Lines.end(), "Blocks: Sine,Step,Product"),
            periodic.Lines.end());
  EXPECT_NE(RunLines(periodic), RunLines(plain));
}

TEST(CliXorTest, AnEmptyOrUnknownBlockListIsRefused) {
  struct TCase {
    std::vector<std::string> Arguments;
    std::string Message;
  };
  // The cases are an empty value, a list of nothing but commas, a missing value, and one unknown
  // name beside a known one. The last must blame 'Sinus' alone and list the functions to choose
  // from.
  const TCase cases[] = {
      {{"--blocks", ""}, "--blocks needs at least one transfer function, of Sigmoid, Gaussian"},
      {{"--blocks=,,"}, "--blocks needs at least one transfer function"},
      {{"--blocks"}, "--blocks"},
      {{"--blocks", "Sine,Sinus"},
       "--blocks: 'Sinus' is not a transfer function; the functions "
       "are Sigmoid, Gaussian, Sine, Cosine, Linear, Absolute, Step, "
       "Triangle, Product"},
  };
  for (const TCase& testCase : cases) {
    std::vector<std::string> arguments = {"xor"};
    arguments.insert(arguments.end(), testCase.Arguments.begin(), testCase.Arguments.end());
    const TOutput output = RunCli(arguments);
    EXPECT_EQ(output.ExitCode, 2) << testCase.Message;
    EXPECT_NE(output.Errors.find(testCase.Message), std::string::npos) << output.Errors;
    EXPECT_TRUE(output.Lines.empty()) << testCase.Message;
  }
}

// The least address space, in kB, in which a tiny batch runs; 0 when none
// up to 4 GB does (a sanitizer's build reserves far more).
long SmallestAddressSpaceForATinyBatch(const TScratchFolder& folder) {
  // The shell sets the limit on itself and exec keeps it for the program that takes its place. Any
  // exit status but 0 counts as not running.
  auto runsIn = [&](long kilobytes) {
    return RunShell("ulimit -v " + std::to_string(kilobytes) +
                        "; exec \"$CLI\" xor --population 10 --runs 1 --seed 1 --generations 1",
                    folder.Path())
               .ExitCode == 0;
  };
  long low = 16 * 1024;
  long high = 4L * 1024 * 1024;
  // The search below takes it as given that high works, so this must be tried first; otherwise it
  // would end near 4 GB even when nothing runs.
  if (!runsIn(high)) return 0;
  // high is always a limit that worked, and each step halves the gap. From 16384 and 4194304 kB it
  // takes 12 steps to come within 1024 kB, so the result is at most about 1 MB too large.
  while (high - low > 1024) {
    const long middle = (low + high) / 2;
    (runsIn(middle) ? high : low) = middle;
  }
  return high;
}

// A population that does not fit is a clear error with exit status 1: no
// crash, neither then nor while the program ends.
TEST(CliXorTest, APopulationThatDoesNotFitInMemoryEndsWithAClearError) {
  const TScratchFolder folder;
  // Measured rather than fixed, as the space needed just to start depends on the build. The 48 MB
  // added below leave room to start and report the error, yet stay far under what the population
  // takes.
  const long tiny = SmallestAddressSpaceForATinyBatch(folder);
  if (tiny == 0) GTEST_SKIP() << "visaro-cli does not run under an address-space limit here";
  // A population of 100000 takes some 300 MB.
  const TCliRun run = RunShell("ulimit -v " + std::to_string(tiny + 48 * 1024) +
                                   "; exec \"$CLI\" xor --population 100000 --runs 1 --seed 1",
                               folder.Path());
  // A crash would show as 128 plus the signal, such as 134 for SIGABRT, because exec leaves no
  // shell in between.
  EXPECT_EQ(run.ExitCode, 1) << run.Error;
  EXPECT_EQ(run.Error,
            "visaro-cli xor: there is not enough memory for a population of 100000 genotypes; "
            "try a smaller --population\n");
}

TEST(CliXorTest, ReportFileHoldsTheFitnessMonitorsReport) {
  const TScratchFolder scratch;
  const std::string folder = scratch.Path().string();
  const std::string file = folder + "/report.txt";
  const TOutput output = RunCli({"xor", "--runs", "3", "--seed", "42", "--population", "60",
                                 "--generations", "30", "--report", file});
  ASSERT_EQ(output.ExitCode, 0) << output.Errors;

  const std::string text = ReadBytes(file);
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos;
       start = end + 2)
    lines.push_back(text.substr(start, end - start));
  ASSERT_GE(lines.size(), 34u);
  // The loop above counts only CR LF pairs, so a bare LF makes the two counts differ: "a\r\nb\n"
  // has one pair but two LFs.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(lines.size()))
      << "every line ends with CR LF";
  EXPECT_EQ(lines[3], "Population");
  EXPECT_EQ(lines[4], "  Individuals : 60");
  EXPECT_EQ(lines[5], "  Generations : 30");
  EXPECT_EQ(lines[22].rfind("End success rate: ", 0), 0u) << lines[22];
  EXPECT_EQ(lines[25], "Result\tFin.Gen\tRun\tSize\tEvals\tHidden");
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 26, lines.begin() + 29), RunLines(output))
      << "the run lines printed";
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 29, lines.begin() + 34),
            (std::vector<std::string>{"", "Total runs : 3", "", "Histogram", "---------------"}));
  EXPECT_EQ(lines.back().rfind("30\t", 0), 0u) << "one histogram line per generation";

  // The command line is valid and only the file can't be created, hence status 1 and not 2.
  const TOutput failed = RunCli({"xor", "--runs", "1", "--seed", "42", "--population", "20",
                                 "--generations", "2", "--report", folder + "/missing/r.txt"});
  EXPECT_EQ(failed.ExitCode, 1);
  EXPECT_NE(failed.Errors.find(folder + "/missing/r.txt"), std::string::npos) << failed.Errors;
  EXPECT_EQ(RunLines(failed).size(), 1u) << "the batch itself is still shown";
}

TEST(CliXorTest, HelpListsEveryOptionWithItsDefault) {
  const TOutput output = RunCli({"xor", "--help"});
  EXPECT_EQ(output.ExitCode, 0);
  // Joined again because one expected text runs over a line break, so its indentation must match
  // the help exactly.
  std::string text;
  for (const std::string& line : output.Lines) text += line + "\n";
  for (const char* expected :
       {"--runs N", "(default 100)", "--report FILE", "--seed N",
        "from\n                     the clock", "--population N", "(default 150)",
        "--generations N", "(default 300)", "--selection S", "(default species)", "--iterations K",
        "(default 0)", "--target F", "(default 3.90)"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
}

TEST(CliXorTest, CtrlCStopsTheBatchAndPrintsTheRunsFinishedSoFar) {
  // A million runs keep the batch from ending by itself before the signal arrives.
  TCliProcess process(XorCommand({"xor", "--runs", "1000000", "--seed", "3"}));
  const auto deadline = std::chrono::steady_clock::now() + WaitLimit;
  while (RunLines({0, SplitLines(process.OutputSoFar()), ""}).size() < 2) {
    // If this fails, leaving the test destroys process, which kills the child instead of leaving
    // the long batch running.
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no runs finished";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  process.Signal(SIGINT);
  const TOutput output = OutputOf(process.Wait());
  // 130 is 128 + 2 for SIGINT. Ended gives the same number for a process the signal killed
  // outright, so it takes the summary and message checked below to show an orderly stop.
  EXPECT_EQ(output.ExitCode, 130);
  // Counted from the final output, since more runs may finish between the last look and the
  // signal.
  const std::size_t finished = RunLines(output).size();
  EXPECT_GE(finished, 2u);
  EXPECT_LT(finished, 1000000u);
  EXPECT_NE(
      std::find(output.Lines.begin(), output.Lines.end(), "Runs: " + std::to_string(finished)),
      output.Lines.end());
  EXPECT_NE(output.Errors.find("interrupted after " + std::to_string(finished) + " finished runs"),
            std::string::npos)
      << output.Errors;
}

}  // namespace
