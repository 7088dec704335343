// visaro-cli history list and render, run as the user runs them, on a
// history the program's model recorded.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Noise.h"
#include "uCliRunner.h"
#include "uFileBytes.h"
#include "uHistoryDatabase.h"
#include "uImageEvolutionModel.h"
#include "uImageFiles.h"
#include "uImageProgram.h"
#include "uNEATRandom.h"
#include "uPatternRenderer.h"
#include "uScratchFolder.h"
#include "uTransferFunctionClasses.h"

namespace {

constexpr int GridImages = 12;

class CliHistoryTest : public ::testing::Test {
 protected:
  // A session of three generations with one branch.
  void SetUp() override {
    RegisterAllTransferFunctions();
    RandomGenerator.SetSeed(99);
    THistoryRecorder recorder(Model, std::make_unique<THistoryDatabase>(HistoryFile()));
    TRenderOptions color;
    color.UseColor = true;
    Model.SetRenderOptions(color);
    Model.Restart(GridImages);
    Model.AddClick(2);
    Model.NewGeneration();
    Model.GoBack();
    Model.ClearClicks();
    Model.AddClick(7);
    Model.NewGeneration();
    LastId = recorder.Database().LastGeneration()->Id;
  }

  std::string HistoryFile() const { return Folder.File("history.sqlite"); }

  TCliRun History(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "history");
    return RunCommand({arguments, Folder.Path()});
  }

  TScratchFolder Folder;
  TImageEvolutionModel Model;
  std::int64_t LastId = 0;
};

TEST_F(CliHistoryTest, ListShowsTheSessionsWithTheirGenerationsAndBranches) {
  const TCliRun run = History({"list", "--history", HistoryFile()});
  ASSERT_EQ(run.ExitCode, 0) << run.Error;
  EXPECT_NE(run.Out.find("Session 1, started "), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find("3 generations, 1 branch, last generation 2 (ID " +
                         std::to_string(LastId) + ")"),
            std::string::npos)
      << run.Out;
  EXPECT_NE(run.Out.find("ID 1      restart      generation 1     clicks 1"), std::string::npos)
      << run.Out;
}

TEST_F(CliHistoryTest, RenderWritesTheImagesOfAGenerationAsTheGridShowsThem) {
  const TCliRun run = History({"render", "--history", HistoryFile(), "--generation",
                               std::to_string(LastId), "-o", "out", "--size", "42x26"});
  ASSERT_EQ(run.ExitCode, 0) << run.Error;
  EXPECT_EQ(FolderEntries(Folder.Path() / "out").size(), static_cast<std::size_t>(GridImages));
  // Image 5 as this process draws the grid's genotype 5.
  TPixelBuffer expected(42, 26);
  expected.Clear(Color32(0, 0, 0));
  Model.Render(Model.Genotype(4), expected, 1);
  SaveImage(expected, Folder.File("expected.png"));
  EXPECT_EQ(ReadBytes(Folder.Path() / "out" / "image-05.png"),
            ReadBytes(Folder.File("expected.png")));
}

TEST_F(CliHistoryTest, BadRequestsAreRefusedAndTheFileIsLeftAlone) {
  WriteBytes(Folder.File("spoiled.sqlite"),
             "this is not a database, only text long enough to look like a file");
  const std::string spoiled = ReadBytes(Folder.File("spoiled.sqlite"));
  const struct {
    std::vector<std::string> Arguments;
    int ExitCode;
    const char* Says;
  } requests[] = {
      {{}, 2, "give list or render"},
      {{"show"}, 2, "unknown action 'show'"},
      {{"render", "--history", HistoryFile(), "-o", "out"}, 2, "--generation ID"},
      {{"render", "--history", HistoryFile(), "--generation", "x", "-o", "out"}, 2, "not 'x'"},
      {{"list", "--history", Folder.File("missing.sqlite")}, 1, "There is no history"},
      {{"list", "--history", Folder.File("spoiled.sqlite")}, 1, "cannot be read"},
      {{"render", "--history", HistoryFile(), "--generation", "999", "-o", "out"},
       1,
       "no generation 999"},
  };
  for (const auto& request : requests) {
    const TCliRun run = History(request.Arguments);
    EXPECT_EQ(run.ExitCode, request.ExitCode) << run.Error;
    EXPECT_NE(run.Error.find(request.Says), std::string::npos) << run.Error;
  }
  EXPECT_EQ(ReadBytes(Folder.File("spoiled.sqlite")), spoiled);
  // Nothing moved aside, no folder made for a render that failed.
  for (const std::string& entry : FolderEntries(Folder.Path()))
    EXPECT_TRUE(entry.rfind("history.sqlite", 0) == 0 || entry == "spoiled.sqlite") << entry;
}

TEST_F(CliHistoryTest, HelpDescribesBothActions) {
  const TCliRun run = History({"--help"});
  ASSERT_EQ(run.ExitCode, 0);
  EXPECT_NE(run.Out.find("visaro-cli history list"), std::string::npos);
  EXPECT_NE(run.Out.find("visaro-cli history render --generation ID -o DIR"), std::string::npos);
}

}  // namespace
