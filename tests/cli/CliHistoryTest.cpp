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
#include "uPictureGenes.h"
#include "uScratchFolder.h"
#include "uTransferFunctionClasses.h"

namespace {

// Breeds a small history with the program's own model, lets a recorder store it in a scratch file,
// and runs the history command on that file. What the command prints is compared with the known
// shape of the session, and what it draws with the pictures the same model, still in memory,
// renders. The tests therefore need the model to stay on the generation where SetUp leaves it, the
// last one recorded.
constexpr int GridImages = 12;

class CliHistoryTest : public ::testing::Test {
 protected:
  // A session of three generations with one branch.
  void SetUp() override {
    RegisterAllTransferFunctions();
    // A fixed seed starts the breeding from the same random numbers in each test.
    RandomGenerator.SetSeed(99);
    // The recorder is attached before the restart, so that the first generation is recorded too.
    // It is local, so it is gone before a test runs the command on the file.
    THistoryRecorder recorder(Model, std::make_unique<THistoryDatabase>(HistoryFile()));
    TRenderOptions color;
    color.UseColor = true;
    Model.SetRenderOptions(color);
    Model.Restart(GridImages);
    Model.AddClick(2);
    Model.NewGeneration();
    // Back on generation 1, the next breeding makes a second generation 2 beside the first. The
    // two have the IDs LastId - 1 and LastId, and this is the branch the tests count.
    Model.GoBack();
    // Drops the click on 2, so the second branch is bred from the click on 7 alone.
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

  // out/image-05.png, 42 x 26, is the last grid's genotype 5 as this process
  // draws it, and its genes beside it; returns that picture.
  TPixelBuffer ExpectImageFiveAsTheGridShowsIt() {
    TPixelBuffer expected(42, 26);
    expected.Clear(Color32(0, 0, 0));
    // The model counts its genotypes from 0 and the files count from 1, so index 4 belongs to
    // image-05.
    Model.Render(Model.Genotype(4), expected, 1);
    SaveImage(expected, Folder.File("expected.png"));
    // The command's file carries genes and the one saved here does not, so they are taken out
    // before the bytes are compared.
    EXPECT_EQ(WithoutPictureGenes(ReadBytes(Folder.Path() / "out" / "image-05.png")),
              ReadBytes(Folder.File("expected.png")));
    return expected;
  }

  TScratchFolder Folder;
  // A member and not a local of SetUp, because the tests draw their reference pictures from it
  // afterwards.
  TImageEvolutionModel Model;
  std::int64_t LastId = 0;
};

TEST_F(CliHistoryTest, ListShowsTheSessionsWithTheirGenerationsAndBranches) {
  const TCliRun run = History({"list", "--history", HistoryFile()});
  ASSERT_EQ(run.ExitCode, 0) << run.Error;
  EXPECT_NE(run.Out.find("Session 1, started "), std::string::npos) << run.Out;
  // Generation 1 and the two generations 2 make three; the second child of generation 1 is the one
  // branch, and the highest number stays 2.
  EXPECT_NE(run.Out.find("3 generations, 1 branch, last generation 2 (ID " +
                         std::to_string(LastId) + ")"),
            std::string::npos)
      << run.Out;
  EXPECT_NE(run.Out.find("ID 1      restart      generation 1     clicks 1"), std::string::npos)
      << run.Out;
}

TEST_F(CliHistoryTest, RenderWritesTheImagesOfAGenerationAsTheGridShowsThem) {
  const TCliRun run = History({"render", "--history", HistoryFile(), "--node",
                               std::to_string(LastId), "-o", "out", "--size", "42x26"});
  ASSERT_EQ(run.ExitCode, 0) << run.Error;
  // The folder holds one file per grid image and nothing more.
  EXPECT_EQ(FolderEntries(Folder.Path() / "out").size(), static_cast<std::size_t>(GridImages));
  const TPixelBuffer expected = ExpectImageFiveAsTheGridShowsIt();
  // The genes with the image's place in the history draw it again.
  const std::string written = (Folder.Path() / "out" / "image-05.png").string();
  TNEATPopulation population(nullptr);
  // Set by hand to the count the program draws its images with, since the genotype is drawn with
  // the iterations of its population.
  population.ActivationIterations = ImageActivationIterations;
  TGenotype genotype(&population);
  const TGenesInfo genes = ReadGenesFromFile(written, genotype);
  ASSERT_TRUE(genes.Lineage.History);
  // In order: session 1, the generation's ID, generation 2, bred from ID 1, image 5.
  EXPECT_EQ(*genes.Lineage.History, (THistoryLineage{1, LastId, 2, 1, 5}));
  TPixelBuffer again(42, 26);
  again.Clear(Color32(0, 0, 0));
  // The options come from the file, so colour, which SetUp switched on in the model, has to have
  // been written with the genes.
  RenderGenotype(genotype, again, 1, TNoise(ImageNoiseSeed), genes.Options.Render);
  EXPECT_TRUE(std::equal(again.Bits(), again.Bits() + 42 * 26, expected.Bits()));

  const TCliRun plain =
      History({"render", "--history", HistoryFile(), "--node", std::to_string(LastId), "-o",
               "plain", "--size", "42x26", "--no-genes"});
  ASSERT_EQ(plain.ExitCode, 0) << plain.Error;
  // expected.png was saved by ExpectImageFiveAsTheGridShowsIt above, so that call has to come
  // first. No genes are stripped here: the file must have none.
  EXPECT_EQ(ReadBytes(Folder.Path() / "plain" / "image-05.png"),
            ReadBytes(Folder.File("expected.png")));
}

// --generation is the number the History window and list show. Generation
// 2 was bred twice from generation 1: the one recorded last is drawn, and
// the other is named.
TEST_F(CliHistoryTest, GenerationIsTheNumberTheHistoryShows) {
  const TCliRun run = History(
      {"render", "--history", HistoryFile(), "--generation", "2", "-o", "out", "--size", "42x26"});
  ASSERT_EQ(run.ExitCode, 0) << run.Error;
  EXPECT_EQ(run.Out,
            "12 images of generation 2 (ID " + std::to_string(LastId) + ") written to out\n");
  EXPECT_EQ(run.Error,
            "visaro-cli history: generation 2 is recorded 2 times; this is the last, ID " +
                std::to_string(LastId) +
                "; --node ID renders another: " + std::to_string(LastId - 1) + " (session 1)\n");
  ExpectImageFiveAsTheGridShowsIt();

  // Generation 1 was recorded once, so there is no other to name and the error stream stays empty.
  const TCliRun first = History(
      {"render", "--history", HistoryFile(), "--generation", "1", "--session", "1", "-o", "first"});
  ASSERT_EQ(first.ExitCode, 0) << first.Error;
  EXPECT_EQ(first.Out, "12 images of generation 1 (ID 1) written to first\n");
  EXPECT_EQ(first.Error, "");
}

TEST_F(CliHistoryTest, BadRequestsAreRefusedAndTheFileIsLeftAlone) {
  WriteBytes(Folder.File("spoiled.sqlite"),
             "this is not a database, only text long enough to look like a file");
  // Kept to show afterwards that a file the command cannot read as a history is neither repaired
  // nor replaced.
  const std::string spoiled = ReadBytes(Folder.File("spoiled.sqlite"));
  // Code 2 marks a command line that is wrong in itself, 1 a proper request that fails on what is
  // in the files or folders.
  const struct {
    std::vector<std::string> Arguments;
    int ExitCode;
    std::string Says;
  } requests[] = {
      {{}, 2, "give list or render"},
      {{"show"}, 2, "unknown action 'show'"},
      {{"render", "--history", HistoryFile(), "-o", "out"}, 2, "--generation N or --node ID"},
      {{"render", "--history", HistoryFile(), "--generation", "1", "--node", "1", "-o", "out"},
       2,
       "--generation N or --node ID"},
      {{"render", "--history", HistoryFile(), "--session", "1", "--node", "1", "-o", "out"},
       2,
       "--session goes with --generation"},
      {{"render", "--history", HistoryFile(), "--generation", "x", "-o", "out"}, 2, "not 'x'"},
      {{"list", "--history", Folder.File("missing.sqlite")}, 1, "There is no history"},
      {{"list", "--history", Folder.File("spoiled.sqlite")}, 1, "cannot be read"},
      {{"render", "--history", HistoryFile(), "--generation", "999", "-o", "out"},
       1,
       "there is no generation 999 in " + HistoryFile()},
      {{"render", "--history", HistoryFile(), "--generation", "1", "--session", "7", "-o", "out"},
       1,
       "there is no session 7 in " + HistoryFile()},
      {{"render", "--history", HistoryFile(), "--node", "999", "-o", "out"},
       1,
       "there is no generation with the ID 999 in " + HistoryFile()},
      // A file where the folder should be: said so, not a raw file-system error.
      {{"render", "--history", HistoryFile(), "--node", "1", "-o", "spoiled.sqlite"},
       1,
       "'spoiled.sqlite' is a file, not a folder to write the images into"},
      {{"render", "--history", HistoryFile(), "--node", "1", "-o", "spoiled.sqlite/images"},
       1,
       "cannot make the folder 'spoiled.sqlite/images': Not a directory"},
  };
  for (const auto& request : requests) {
    const TCliRun run = History(request.Arguments);
    EXPECT_EQ(run.ExitCode, request.ExitCode) << run.Error;
    EXPECT_NE(run.Error.find(request.Says), std::string::npos) << run.Error;
    // These words open the message of a std::filesystem exception; finding them would mean that it
    // reached the user unworded.
    EXPECT_EQ(run.Error.find("filesystem error"), std::string::npos) << run.Error;
  }
  // In the loop below, any name that starts with history.sqlite passes, which leaves room for the
  // side files SQLite may keep next to a database.
  EXPECT_EQ(ReadBytes(Folder.File("spoiled.sqlite")), spoiled);
  // Nothing moved aside, no folder made for a render that failed.
  for (const std::string& entry : FolderEntries(Folder.Path()))
    EXPECT_TRUE(entry.rfind("history.sqlite", 0) == 0 || entry == "spoiled.sqlite") << entry;
}

TEST_F(CliHistoryTest, HelpDescribesBothActions) {
  const TCliRun run = History({"--help"});
  ASSERT_EQ(run.ExitCode, 0);
  EXPECT_NE(run.Out.find("visaro-cli history list"), std::string::npos);
  EXPECT_NE(
      run.Out.find("visaro-cli history render (--generation N [--session S] | --node ID) -o DIR"),
      std::string::npos);
}

}  // namespace
