// visaro-cli gallery run as the user runs it: from a store, a collection or
// a branch of the history, into a new folder or, when asked, into one that
// holds files; and the messages for what is not there.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include "uCliRunner.h"
#include "uFileBytes.h"
#include "uGalleryFixtures.h"
#include "uScratchFolder.h"
#include "uTransferFunctionClasses.h"
#include "uWaitLimit.h"

namespace fs = std::filesystem;

namespace {

using ::testing::HasSubstr;

// Runs the gallery command in a scratch folder and judges it by its exit code, its two output
// streams and the files it leaves. SetUp lays down the two sources a gallery can be made from, a
// favourites store and a history with branches, and keeps the IDs that tell those branches apart.
// The tests then go through Gallery(), which supplies a small picture size and a private data
// folder; the interrupt test starts its own process, because it has to signal a run that is still
// going.
class CliGalleryTest : public ::testing::Test {
 protected:
  // The store gets the name the command looks for in its current folder, so tests without --store
  // still find it. The model is needed only while recording; afterwards the tests know the history
  // by its file and the IDs in Recorded.
  void SetUp() override {
    WriteBytes(Folder.Path() / "Images.xml", GalleryStoreText());
    TImageEvolutionModel model;
    Recorded = RecordBranches(model, HistoryFile());
  }

  std::string HistoryFile() const { return Folder.File("history.sqlite"); }

  // Small pictures, so that each run takes moments.
  TCliRun Gallery(std::vector<std::string> arguments) const {
    // The defaults go in front, so {"-o", "out"} becomes gallery --size 42x26 -o out. A test that
    // passes its own --size therefore puts a second one after this one.
    arguments.insert(arguments.begin(), {"gallery", "--size", "42x26"});
    // With XDG_DATA_HOME inside the scratch folder, a bare --history looks there and not in the
    // data of whoever runs the tests.
    return RunCommand({arguments, Folder.Path(), {{"XDG_DATA_HOME", Folder.File("data")}}});
  }

  TScratchFolder Folder;
  TRecordedBranches Recorded;
};

TEST_F(CliGalleryTest, FavouritesOfTheStoreInTheCurrentFolder) {
  const TCliRun run = Gallery({"-o", "out"});
  ASSERT_EQ(run.ExitCode, 0) << run.Error;
  // The whole of standard output is compared, so the notice about the entry left out must go to
  // the error stream; it does not make the run fail either.
  EXPECT_EQ(run.Out, "4 images written to out; open out/index.html in a browser\n");
  EXPECT_THAT(run.Error, HasSubstr("left out 'Bad ID' of the collection 'Mixed'"));
  EXPECT_THAT(ReadBytes(Folder.Path() / "out" / "index.html"), HasSubstr("Waves"));
  EXPECT_TRUE(fs::exists(Folder.Path() / "out" / "pictures" / "waves.png"));
}

TEST_F(CliGalleryTest, EachPictureCarriesItsGenesUnlessToldNot) {
  ASSERT_EQ(Gallery({"-o", "with"}).ExitCode, 0);
  const TCliRun info = RunCommand({{"info", "with/pictures/waves.png"}, Folder.Path()});
  ASSERT_EQ(info.ExitCode, 0) << info.Error;
  EXPECT_THAT(info.Out, HasSubstr("'Waves' of collection 'Mixed'"));

  ASSERT_EQ(Gallery({"-o", "without", "--no-genes"}).ExitCode, 0);
  const TCliRun plain = RunCommand({{"info", "without/pictures/waves.png"}, Folder.Path()});
  EXPECT_NE(plain.ExitCode, 0);
  EXPECT_THAT(plain.Error, HasSubstr("holds no Visaro network"));
}

TEST_F(CliGalleryTest, OneCollection) {
  const TCliRun run = Gallery({"--store", "Images.xml", "--collection", "Rings", "-o", "out"});
  ASSERT_EQ(run.ExitCode, 0) << run.Error;
  EXPECT_THAT(run.Out, HasSubstr("3 images written"));
  // The unreadable entry belongs to 'Mixed', so a gallery of 'Rings' alone has nothing to report.
  EXPECT_EQ(run.Error, "");
}

TEST_F(CliGalleryTest, ABranchOfTheHistory) {
  const std::string tip = "(ID " + std::to_string(Recorded.BranchTip) + ")";
  const std::string other = "(ID " + std::to_string(Recorded.FirstGeneration3) + ")";
  const struct {
    std::vector<std::string> Arguments;
    // Both branches give 36 images, so the count cannot show which one was drawn; the ID of the
    // generation it leads to, looked for in lineage.html, does.
    std::string LeadsTo;
  } requests[] = {
      {{"--history", HistoryFile()}, tip},
      {{"--history=" + HistoryFile(), "--generation", "3"}, tip},
      {{"--history", HistoryFile(), "--node", std::to_string(Recorded.FirstGeneration3)}, other},
  };
  for (const auto& request : requests) {
    std::vector<std::string> arguments = request.Arguments;
    // All the requests write into the same folder, so from the second on it already holds a
    // gallery and --force is needed.
    arguments.insert(arguments.end(), {"-o", "branch", "--force"});
    const TCliRun run = Gallery(arguments);
    ASSERT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_THAT(run.Out, HasSubstr("36 images written to branch"));
    EXPECT_THAT(ReadBytes(Folder.Path() / "branch" / "lineage.html"), HasSubstr(request.LeadsTo));
  }
  // Generation 3 was recorded twice; the other is named.
  const TCliRun named = Gallery({"--history", HistoryFile(), "--generation", "3", "-o", "again"});
  EXPECT_THAT(named.Error, HasSubstr("generation 3 is recorded 2 times; this is the last"));
}

TEST_F(CliGalleryTest, TheProgramsHistoryWhenNoFileIsNamed) {
  // This is where the program keeps its history below XDG_DATA_HOME, which Gallery() points at the
  // data folder.
  fs::create_directories(Folder.Path() / "data" / "Visaro");
  fs::copy_file(HistoryFile(), Folder.Path() / "data" / "Visaro" / "history.sqlite");
  // The value of --history is optional: followed by -o, it stands for the program's own file and
  // does not take "-o" as a name.
  const TCliRun run = Gallery({"--history", "-o", "out"});
  ASSERT_EQ(run.ExitCode, 0) << run.Error;
  EXPECT_THAT(run.Out, HasSubstr("36 images written"));
}

TEST_F(CliGalleryTest, ABranchBredWithEveryBuildingBlock) {
  // The networks are bred in this process, so the building blocks have to be registered here too,
  // before the language that admits them all is used.
  RegisterAllTransferFunctions();
  TImageEvolutionModel model;
  TImageLanguage language;
  language.Blocks = TTransferFunctionChoice::All();
  model.SetLanguage(language);
  // SetUp has already filled history.sqlite, so this history gets a file of its own.
  const std::string file = Folder.File("blocks.sqlite");
  RecordBranches(model, file);
  const TCliRun run = Gallery({"--history", file, "-o", "blocks"});
  ASSERT_EQ(run.ExitCode, 0) << run.Error;
  EXPECT_THAT(run.Out, HasSubstr(std::to_string(3 * FixtureGridImages) + " images written"));
}

TEST_F(CliGalleryTest, AFolderThatHoldsFilesIsWrittenIntoOnlyWithForce) {
  fs::create_directories(Folder.Path() / "out");
  WriteBytes(Folder.Path() / "out" / "notes.txt", "mine");
  const TCliRun refused = Gallery({"-o", "out"});
  EXPECT_EQ(refused.ExitCode, 1);
  EXPECT_THAT(refused.Error, HasSubstr("out is not empty (1 file); --force writes the gallery"));
  // A refusal must come before anything is written: the folder still lists the user's file and
  // nothing else.
  EXPECT_EQ(FolderEntries(Folder.Path() / "out"), std::vector<std::string>{"notes.txt"});

  ASSERT_EQ(Gallery({"-o", "out", "--force"}).ExitCode, 0);
  EXPECT_EQ(ReadBytes(Folder.Path() / "out" / "notes.txt"), "mine");
  // Again over its own gallery: still asked, then its files replaced.
  EXPECT_THAT(Gallery({"-o", "out"}).Error,
              HasSubstr("(21 files, 20 of them an earlier gallery's)"));
  // Rings gives 3 images where the whole store gave 4, so some files of the earlier gallery have
  // no successor and must go, or they would linger beside the new pages.
  const TCliRun again = Gallery({"--collection", "Rings", "-o", "out", "--force"});
  ASSERT_EQ(again.ExitCode, 0) << again.Error;
  EXPECT_THAT(again.Out, HasSubstr("4 files of the earlier gallery there were removed"));

  fs::create_directories(Folder.Path() / "mine");
  // index.html is a name the gallery itself writes, but this one is not from a gallery, so even
  // --force must not replace it.
  WriteBytes(Folder.Path() / "mine" / "index.html", "my page");
  const TCliRun blocked = Gallery({"-o", "mine", "--force"});
  EXPECT_EQ(blocked.ExitCode, 1);
  EXPECT_THAT(blocked.Error, HasSubstr("(index.html); they are left alone"));
  EXPECT_EQ(ReadBytes(Folder.Path() / "mine" / "index.html"), "my page");
}

TEST_F(CliGalleryTest, CtrlCStopsBetweenImagesAndTheNextGalleryReplacesWhatWasWritten) {
  // Pictures of 2000x2000 take long enough for the signal to arrive while images are still to be
  // drawn.
  TCliProcess process(
      {{"gallery", "--history", HistoryFile(), "--size", "2000x2000", "-o", "out"}, Folder.Path()});
  const fs::path pictures = Folder.Path() / "out" / "pictures";
  // The first picture is written: the gallery is on its way.
  const auto deadline = std::chrono::steady_clock::now() + WaitLimit;
  // The existence test comes first because is_empty throws for a path that is not there. The
  // deadline keeps a command that never writes a picture from holding up the test for good.
  while (!(fs::exists(pictures) && !fs::is_empty(pictures)) &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_FALSE(fs::is_empty(pictures));
  process.Signal(SIGINT);
  const TCliRun run = process.Wait();
  // SIGINT is 2, so the code is 130, as shells report a program ended by that signal.
  EXPECT_EQ(run.ExitCode, 128 + SIGINT) << run.Error;
  EXPECT_THAT(run.Error, HasSubstr("visaro-cli gallery: stopped; out holds the images written so "
                                   "far, and the next gallery into it replaces them"));
  // The index is absent after a stop, so a half-made gallery cannot pass for a finished one.
  EXPECT_FALSE(fs::exists(Folder.Path() / "out" / "index.html"));
  for (const auto& entry : fs::recursive_directory_iterator(Folder.Path() / "out"))
    if (!entry.is_directory())
      EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();

  const TCliRun again = Gallery({"--history", HistoryFile(), "-o", "out", "--force"});
  ASSERT_EQ(again.ExitCode, 0) << again.Error;
  // Without an index.html, the pictures left by the stopped run must still be recognised as a
  // gallery's own; otherwise --force would refuse them as it refuses a user's page.
  EXPECT_THAT(again.Error, ::testing::Not(HasSubstr("they are left alone")));
  EXPECT_TRUE(fs::exists(Folder.Path() / "out" / "index.html"));
}

TEST_F(CliGalleryTest, WhatIsNotThereIsNamed) {
  // The text breaks off inside a tag, so the file exists but is not well-formed XML.
  WriteBytes(Folder.Path() / "spoiled.xml", "<Genotypes><Collection");
  WriteBytes(Folder.Path() / "spoiled.sqlite",
             "this is not a database, only text long enough to look like a file");
  // Exit code 1 stands for a request that is well formed but names something absent or unreadable,
  // 2 for a command line that is itself wrong.
  const struct {
    std::vector<std::string> Arguments;
    int ExitCode;
    std::string Says;
  } requests[] = {
      {{"--collection", "Nope", "-o", "out"}, 1, "there is no collection named 'Nope' in"},
      {{"--store", "missing.xml", "-o", "out"}, 1, "missing.xml: the store file does not exist"},
      {{"--store", "spoiled.xml", "-o", "out"}, 1, "the store does not read: "},
      {{"--history", "missing.sqlite", "-o", "out"},
       1,
       "missing.sqlite: the history file does not exist"},
      {{"--history", "spoiled.sqlite", "-o", "out"}, 1, "spoiled.sqlite"},
      {{"--history", HistoryFile(), "--generation", "99", "-o", "out"},
       1,
       "there is no generation 99 in"},
      {{"--history", HistoryFile(), "--node", "999", "-o", "out"},
       1,
       "there is no generation with the ID 999 in"},
      {{"--store", "Images.xml"}, 2, "-o FOLDER names the folder to write"},
      {{"--history", HistoryFile(), "--collection", "Rings", "-o", "out"}, 2, "not both"},
      {{"--node", "2", "--generation", "2", "-o", "out"}, 2, "--generation or --node"},
      {{"--session", "1", "-o", "out"}, 2, "--session goes with --generation"},
      {{"--size", "8x8", "-o", "out"}, 2, "--size needs a whole number from 16 to 4000"},
      {{"--colour", "-o", "out"}, 2, "unknown option '--colour'"},
  };
  for (const auto& request : requests) {
    const TCliRun run = Gallery(request.Arguments);
    EXPECT_EQ(run.ExitCode, request.ExitCode) << request.Says << ": " << run.Error;
    EXPECT_THAT(run.Error, HasSubstr(request.Says));
  }
  // One check after the loop covers all the requests, since a folder made by any of them would
  // still be there.
  EXPECT_FALSE(fs::exists(Folder.Path() / "out"));
}

}  // namespace
