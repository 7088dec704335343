// Where the user left off, kept as it changes: Continue brings back the grid
// shown when the program ended, with its clicks, also after a crash; a
// session is written only once the user works in it; and once a full disk
// stopped the recording, a grid changed since is not read back stale.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "uHistoryDatabase.h"
#include "uImageEvolutionModel.h"
#include "uNEATRandom.h"
#include "uRowNames.h"
#include "uScratchFolder.h"
#include "uTransferFunctionClasses.h"

namespace {

constexpr int GridImages = 12;

std::vector<int> ClicksOf(const TImageEvolutionModel& model) {
  std::vector<int> clicks;
  for (int image = 0; image < model.ImageCount(); ++image) clicks.push_back(model.Clicks(image));
  return clicks;
}

std::vector<std::string> GridOf(const TImageEvolutionModel& model) {
  std::vector<std::string> genes;
  for (int image = 0; image < model.ImageCount(); ++image)
    genes.push_back(model.Genotype(image).AsText());
  return genes;
}

void Press(TImageEvolutionModel& model, int image) {
  model.AddClick(image);
  model.NewGeneration();
}

int Count(const std::string& fileName, const std::string& sql) {
  sqlite3* file = nullptr;
  sqlite3_open(fileName.c_str(), &file);
  sqlite3_stmt* query = nullptr;
  sqlite3_prepare_v2(file, sql.c_str(), -1, &query, nullptr);
  const int count = sqlite3_step(query) == SQLITE_ROW ? sqlite3_column_int(query, 0) : -1;
  sqlite3_finalize(query);
  sqlite3_close(file);
  return count;
}

void Sql(const std::string& fileName, const std::string& sql) {
  sqlite3* file = nullptr;
  sqlite3_open(fileName.c_str(), &file);
  ASSERT_EQ(sqlite3_exec(file, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(file);
  sqlite3_close(file);
}

class WhereLeftOffTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterGaussianTransferFunction();
    RandomGenerator.SetSeed(31337);
  }
  std::string FileName() const { return Folder.File("history.sqlite"); }

  // A program started on the file as the window starts it: its start-up
  // grid, then the recording, which waits for work before it writes a root.
  struct TProgram {
    explicit TProgram(const std::string& fileName) {
      Model.Restart(GridImages);
      Recorder =
          std::make_unique<THistoryRecorder>(Model, std::make_unique<THistoryDatabase>(fileName));
      Recorder->RecordRootsOnceWorkedOn();
      Recorder->GridRecorded(Model.CurrentNode());
    }
    // As the window closes: the grid left keeps its clicks.
    void Quit() {
      Model.RememberShownGrid();
      Recorder.reset();
    }
    TImageEvolutionModel Model;
    std::unique_ptr<THistoryRecorder> Recorder;
  };

  // Generations 1 to 3, Back to 2 and a click there: where it is left off.
  static void LeaveAtTwoWithAClick(TImageEvolutionModel& model) {
    Press(model, 1);
    Press(model, 2);
    model.GoBack();
    model.AddClick(6);
  }

  TScratchFolder Folder;
};

// At generation 6, Back to 5, a click, quit: Continue offers generation 5 and
// brings it back with that click, whether the program closed or was killed.
TEST_F(WhereLeftOffTest, ContinueBringsBackTheGridShownWithItsClicksAfterBack) {
  for (const bool killed : {false, true}) {
    std::filesystem::remove(FileName());
    std::vector<int> clicks;
    std::vector<std::string> grid;
    {
      TProgram first(FileName());
      for (int generation = 0; generation < 5; ++generation) Press(first.Model, generation);
      ASSERT_EQ(first.Model.GenerationNumber(), 6);
      first.Model.GoBack();
      first.Model.AddClick(10);
      clicks = ClicksOf(first.Model);
      grid = GridOf(first.Model);
      // A kill leaves no time to remember anything more.
      if (!killed) first.Quit();
    }
    TProgram second(FileName());
    const std::optional<THistoryGeneration>& leftOff = second.Recorder->LeftOff();
    ASSERT_TRUE(leftOff) << killed;
    EXPECT_EQ(leftOff->Number, 5) << killed;
    EXPECT_EQ(leftOff->Clicks, 2) << killed;
    second.Recorder->Continue(*leftOff);
    EXPECT_EQ(second.Model.GenerationNumber(), 5) << killed;
    EXPECT_EQ(GridOf(second.Model), grid) << killed;
    EXPECT_EQ(ClicksOf(second.Model), clicks) << killed;
  }
}

TEST_F(WhereLeftOffTest, TheGridContinuedBreedsWhatTheFirstSessionWouldHaveBred) {
  std::vector<std::string> bred;
  {
    TProgram first(FileName());
    Press(first.Model, 1);
    Press(first.Model, 2);
    first.Model.GoBack();
    first.Model.AddClick(7);
    first.Model.SetLocked(3, true);
    first.Quit();
  }
  {
    // The first session, had it pressed there: the file is copied before.
    std::filesystem::copy_file(FileName(), Folder.File("copy.sqlite"));
    TProgram again(Folder.File("copy.sqlite"));
    again.Recorder->Continue(*again.Recorder->LeftOff());
    again.Model.NewGeneration();
    bred = GridOf(again.Model);
  }
  TProgram second(FileName());
  second.Recorder->Continue(*second.Recorder->LeftOff());
  EXPECT_TRUE(second.Model.Locked(3));
  RandomGenerator.SetSeed(1);  // Whatever happened meanwhile.
  second.Recorder->Continue(*second.Recorder->LeftOff());
  second.Model.NewGeneration();
  EXPECT_EQ(GridOf(second.Model), bred);
}

TEST_F(WhereLeftOffTest, LaunchesThatContinueAtOnceLeaveNoSessionBehind) {
  {
    TProgram first(FileName());
    Press(first.Model, 4);
    first.Quit();
  }
  ASSERT_EQ(Count(FileName(), "SELECT count(*) FROM sessions"), 1);
  const int generations = Count(FileName(), "SELECT count(*) FROM generations");
  for (int launch = 0; launch < 12; ++launch) {
    TProgram later(FileName());
    later.Recorder->Continue(*later.Recorder->LeftOff());
    later.Quit();
  }
  EXPECT_EQ(Count(FileName(), "SELECT count(*) FROM sessions"), 1);
  EXPECT_EQ(Count(FileName(), "SELECT count(*) FROM generations"), generations);
  // Started and quit, or only moved through the tree: nothing either.
  for (int launch = 0; launch < 3; ++launch) {
    TProgram later(FileName());
    later.Model.Restart(GridImages);
    later.Recorder->Continue(*later.Recorder->LeftOff());
    if (later.Model.CanGoBack()) later.Model.GoBack();
    later.Quit();
  }
  EXPECT_EQ(Count(FileName(), "SELECT count(*) FROM sessions"), 1);
  EXPECT_EQ(Count(FileName(), "SELECT count(*) FROM generations"), generations);
}

struct TWork {
  const char* Name;
  void (*Do)(TImageEvolutionModel& model);
};

class AWorkedOnSession : public WhereLeftOffTest, public ::testing::WithParamInterface<TWork> {};

TEST_P(AWorkedOnSession, IsWrittenWithTheGridWorkedOnAtOnce) {
  {
    TProgram first(FileName());
    EXPECT_EQ(Count(FileName(), "SELECT count(*) FROM sessions"), 0) << "started only";
    GetParam().Do(first.Model);
    // Written at once, not when the program closes.
    EXPECT_EQ(Count(FileName(), "SELECT count(*) FROM sessions"), 1);
    EXPECT_GE(Count(FileName(), "SELECT count(*) FROM generations"), 1);
  }
  TProgram second(FileName());
  ASSERT_TRUE(second.Recorder->LeftOff());
}

INSTANTIATE_TEST_SUITE_P(
    Works, AWorkedOnSession,
    ::testing::Values(TWork{"a click", [](TImageEvolutionModel& model) { model.AddClick(2); }},
                      TWork{"a breeding", [](TImageEvolutionModel& model) { Press(model, 5); }},
                      TWork{"an edit",
                            [](TImageEvolutionModel& model) {
                              model.Genotype(3).ConnectList[0]->Weight += 0.5;
                              model.GenotypesEdited();
                            }},
                      TWork{"a restart, then a click",
                            [](TImageEvolutionModel& model) {
                              model.Restart(GridImages);
                              model.AddClick(0);
                            }}),
    NameOfRow());

TEST_F(WhereLeftOffTest, ARestartLeftUntouchedOffersTheWorkBeforeIt) {
  {
    TProgram first(FileName());
    LeaveAtTwoWithAClick(first.Model);
    // Written, as the session is; but nobody worked on it.
    first.Model.Restart(GridImages);
    first.Quit();
  }
  TProgram second(FileName());
  ASSERT_TRUE(second.Recorder->LeftOff());
  EXPECT_EQ(second.Recorder->LeftOff()->Number, 2);
  EXPECT_EQ(second.Recorder->LeftOff()->Clicks, 2);
}

// What another program wrote after the row (an earlier version recording on,
// or a crash between a generation and the row) or a file without the row:
// the newest grid worked on is offered, as before the row was kept.
TEST_F(WhereLeftOffTest, ARowALaterRecordingPassedByIsLeftForTheNewestGridWorkedOn) {
  {
    TProgram first(FileName());
    LeaveAtTwoWithAClick(first.Model);
    first.Quit();
  }
  Sql(FileName(), "UPDATE left_off SET newest = newest - 1");
  {
    TProgram second(FileName());
    ASSERT_TRUE(second.Recorder->LeftOff());
    EXPECT_EQ(second.Recorder->LeftOff()->Number, 3);
  }
  Sql(FileName(), "DROP TABLE left_off");
  {
    TProgram third(FileName());
    ASSERT_TRUE(third.Recorder->LeftOff());
    EXPECT_EQ(third.Recorder->LeftOff()->Number, 3);
    EXPECT_EQ(Count(FileName(), "SELECT count(*) FROM sqlite_master WHERE name = 'left_off'"), 1)
        << "the file gains its table again";
    third.Recorder->Continue(*third.Recorder->LeftOff());
    third.Model.AddClick(0);
  }
  TProgram fourth(FileName());
  EXPECT_EQ(fourth.Recorder->LeftOff()->Clicks, 1);
  EXPECT_EQ(fourth.Recorder->Database().IntegrityCheck(), "ok");
}

TEST_F(WhereLeftOffTest, AClickCostsOneSmallRowNotAGrid) {
  TProgram program(FileName());
  Press(program.Model, 1);
  const int genotypes = program.Recorder->Database().GenotypeCount();
  const int generations = Count(FileName(), "SELECT count(*) FROM generations");
  for (int click = 0; click < 50; ++click) program.Model.AddClick(click % GridImages);
  EXPECT_EQ(program.Recorder->Database().GenotypeCount(), genotypes);
  EXPECT_EQ(Count(FileName(), "SELECT count(*) FROM generations"), generations);
  EXPECT_EQ(Count(FileName(), "SELECT count(*) FROM left_off"), 1);
  EXPECT_EQ(program.Recorder->Database().RecordedLeftOff()->State.rfind("clicks 12 ", 0), 0u);
}

// Once the recording stopped, a grid left with other clicks than the file
// holds is no longer the file's: dropped from memory, it is gone, not read
// back with the clicks it had before.
TEST_F(WhereLeftOffTest, AfterAFullDiskAGridChangedSinceIsNotReadBackStale) {
  TProgram program(FileName());
  THistoryDatabase& file = program.Recorder->Database();
  // A leaf of a branch left behind, stored with its clicks.
  Press(program.Model, 1);
  Press(program.Model, 2);
  const int leaf = program.Model.CurrentNode();
  program.Model.GoBack();
  Press(program.Model, 9);
  ASSERT_NE(program.Model.History().Stored(leaf), 0);
  file.LimitPages(1);
  for (int generation = 0; generation < 50 && program.Recorder->Recording(); ++generation)
    Press(program.Model, generation % GridImages);
  ASSERT_FALSE(program.Recorder->Recording());
  program.Model.GoTo(leaf);
  program.Model.AddClick(5);
  program.Model.AddClick(5);
  const int clicks = program.Model.LeftOffPress().TotalClicks();
  program.Model.GoBack();
  EXPECT_EQ(program.Model.History().Stored(leaf), 0) << "the file holds an older copy";
  EXPECT_EQ(program.Model.History().Record(leaf).State.TotalClicks(), clicks);
  // A grid the file holds as it is stays readable from there.
  const int root = program.Model.History().Roots().front();
  EXPECT_NE(program.Model.History().Stored(root), 0);

  for (int generation = 0; generation < TGenerationTree::RecordsKept + 1; ++generation)
    Press(program.Model, generation % GridImages);
  EXPECT_FALSE(program.Model.History().InMemory(leaf));
  EXPECT_FALSE(program.Model.History().Kept(leaf)) << "gone, not stale";
  EXPECT_TRUE(program.Model.History().Kept(root)) << "read back from the file";
}

}  // namespace
