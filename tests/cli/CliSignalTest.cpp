// SIGINT, SIGTERM and SIGHUP stop every command at once, sent to visaro-cli
// run as a separate program while it writes its file: the program ends by
// the signal, says what it did not write, leaves no temporary file, and a
// file already under the name stays as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "uCliRunner.h"
#include "uFileBytes.h"
#include "uWaitLimit.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// An image network (with the four noise inputs when Noise) whose stored
// depth makes --iterations 0 run as many passes as the engine allows: any
// picture of some size takes hours.
std::string DeepGenotype(bool noise) {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<Genotype MaxNodeDepth=\"2147483647\">\n";
  const int inputs = noise ? 8 : 4;
  for (int id = 0; id <= inputs; ++id)
    text += "<Node ID=\"" + std::to_string(id) + "\" TransferFunction=\"Sigmoid\" NodeType=\"" +
            (id < inputs ? "input" : "output") + "\"/>\n";
  const std::string output = std::to_string(inputs);
  text += "<Link InnovationID=\"0\"><Weight>2.5</Weight><HeadNodeID>" + output +
          "</HeadNodeID><TailNodeID>1</TailNodeID></Link>\n"
          "<Link InnovationID=\"1\"><Weight>3</Weight><HeadNodeID>" +
          output + "</HeadNodeID><TailNodeID>" + output + "</TailNodeID></Link>\n</Genotype>\n";
  return text;
}

struct TLongCommand {
  const char* Name;
  // Of deep.xml.
  bool Noise;
  std::vector<std::string> Arguments;
  // The file it writes.
  const char* Output;
};

const TLongCommand LongCommands[] = {
    {"Render",
     false,
     {"render", "--genotype", "deep.xml", "--iterations", "0", "--size", "4000x4000", "-o",
      "out.png"},
     "out.png"},
    {"AnimateWebP",
     false,
     {"animate", "--sweep", "0", "--genotype", "deep.xml", "--iterations", "0", "--size",
      "1280x720", "--frames", "30", "-o", "out.webp"},
     "out.webp"},
    {"AnimateMp4",
     true,
     {"animate", "--flow", "--genotype", "deep.xml", "--perlin", "--iterations", "0", "--size",
      "1280x720", "--frames", "30", "-o", "out.mp4"},
     "out.mp4"},
};

struct TSignal {
  const char* Name;
  int Number;
};

const TSignal Signals[] = {{"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}};

bool IsTemporaryOf(const std::string& entry, const std::string& output) {
  return entry.rfind("." + output + ".tmp-", 0) == 0;
}

class CliSignalTest : public testing::TestWithParam<std::tuple<TLongCommand, TSignal>> {
 protected:
  // Whether a temporary file of Output is in the folder.
  bool Writing(const std::string& output) const {
    for (const std::string& entry : FolderEntries(Folder))
      if (IsTemporaryOf(entry, output)) return true;
    return false;
  }

  TScratchFolder Scratch;
  fs::path Folder = Scratch.Path();
};

TEST_P(CliSignalTest, StopsAtOnceAndLeavesNoPartOfTheFile) {
  const auto& [command, signal] = GetParam();
  const std::string previous = "the file of an earlier run";
  WriteBytes(Folder / command.Output, previous);

  WriteBytes(Folder / "deep.xml", DeepGenotype(command.Noise));
  TCliProcess process({.Arguments = command.Arguments, .Folder = Folder});
  const auto deadline = std::chrono::steady_clock::now() + WaitLimit;
  while (!Writing(command.Output)) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline)
        << "no temporary file appeared: " << process.OutputSoFar();
    std::this_thread::sleep_for(10ms);
  }
  process.Signal(signal.Number);

  const std::optional<TCliRun> run = process.WaitUpTo(WaitLimit);
  ASSERT_TRUE(run) << command.Name << " went on after " << signal.Name;
  EXPECT_EQ(run->ExitCode, 128 + signal.Number) << run->Error;
  EXPECT_EQ(run->Error, "visaro-cli " + command.Arguments[0] + ": stopped; " + command.Output +
                            " was not written\n");
  for (const std::string& entry : FolderEntries(Folder))
    EXPECT_FALSE(IsTemporaryOf(entry, command.Output)) << entry;
  EXPECT_EQ(ReadBytes(Folder / command.Output), previous);
}

INSTANTIATE_TEST_SUITE_P(Commands, CliSignalTest,
                         testing::Combine(testing::ValuesIn(LongCommands),
                                          testing::ValuesIn(Signals)),
                         [](const testing::TestParamInfo<std::tuple<TLongCommand, TSignal>>& test) {
                           return std::string(std::get<0>(test.param).Name) + "By" +
                                  std::get<1>(test.param).Name;
                         });

// The batch of xor runs stops by itself at the first Ctrl-C (see
// XorCommandTest); SIGTERM and SIGHUP end it at once.
TEST(CliXorSignalTest, TermAndHangUpEndTheBatchAtOnce) {
  for (const int signal : {SIGTERM, SIGHUP}) {
    TCliProcess process({.Arguments = {"xor", "--runs", "1000000", "--seed", "3"}});
    const auto deadline = std::chrono::steady_clock::now() + WaitLimit;
    while (process.OutputSoFar().find("Result\t") == std::string::npos) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the batch did not start";
      std::this_thread::sleep_for(10ms);
    }
    process.Signal(signal);
    const std::optional<TCliRun> run = process.WaitUpTo(WaitLimit);
    ASSERT_TRUE(run) << "the batch went on after signal " << signal;
    EXPECT_EQ(run->ExitCode, 128 + signal);
    EXPECT_EQ(run->Error, "visaro-cli xor: stopped\n");
  }
}

}  // namespace
