// Grids kept as the press that bred them: they read back gene for gene,
// recording and reading them changes no draw of the session, and a file whose
// presses no longer breed what was recorded says so instead of showing other
// images.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <string>
#include <vector>

#include "uGenerationReplay.h"
#include "uHistoryDatabase.h"
#include "uImageEvolutionModel.h"
#include "uNEATMisc.h"
#include "uNEATPlatform.h"
#include "uNEATRandom.h"
#include "uScratchFolder.h"
#include "uTransferFunctionClasses.h"

namespace {

constexpr int GridImages = 12;

std::string GenesOf(const TImageEvolutionModel& model) {
  std::string genes;
  for (int image = 0; image < model.ImageCount(); ++image)
    genes += model.Genotype(image).AsText() + '\n';
  return genes;
}

std::string GenesOf(const TRecordedGeneration& grid) {
  std::string genes;
  for (const auto& genotype : grid.Genotypes.Unpack(nullptr)) genes += genotype->AsText() + '\n';
  return genes;
}

void Press(TImageEvolutionModel& model, int generation) {
  model.AddClick(generation % GridImages);
  model.AddClick((generation * 5 + 1) % GridImages);
  model.NewGeneration();
}

// A session with everything that changes a breeding: locks, each mutation
// strength, a branch from an earlier grid and a restart. Returns the genes
// shown after each step, in order.
std::vector<std::string> ScriptedSession(TImageEvolutionModel& model) {
  std::vector<std::string> shown;
  model.Restart(GridImages);
  shown.push_back(GenesOf(model));
  for (int generation = 0; generation < 110; ++generation) {
    if (generation == 10) model.SetLocked(3, true);
    if (generation == 25) model.SetMutationStrength(TMutationStrength::Gentle);
    if (generation == 40) model.SetLocked(3, false);
    if (generation == 45) model.SetMutationStrength(TMutationStrength::Wild);
    if (generation == 60) {
      model.GoBack();
      model.GoBack();
      model.ClearClicks();
      model.SetMutationStrength(TMutationStrength::Normal);
    }
    if (generation == 90) {
      model.Restart(GridImages);
      shown.push_back(GenesOf(model));
    }
    Press(model, generation);
    shown.push_back(GenesOf(model));
  }
  return shown;
}

struct TGenerationRow {
  std::int64_t Id = 0;
  int BredAgain = 0;
};

std::vector<TGenerationRow> Rows(const std::string& fileName) {
  sqlite3* file = nullptr;
  EXPECT_EQ(sqlite3_open(fileName.c_str(), &file), SQLITE_OK);
  sqlite3_stmt* query = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(file, "SELECT id, bred_again FROM generations ORDER BY id", -1,
                               &query, nullptr),
            SQLITE_OK);
  std::vector<TGenerationRow> rows;
  while (sqlite3_step(query) == SQLITE_ROW)
    rows.push_back({sqlite3_column_int64(query, 0), sqlite3_column_int(query, 1)});
  sqlite3_finalize(query);
  sqlite3_close(file);
  return rows;
}

void Sql(const std::string& fileName, const std::string& sql) {
  sqlite3* file = nullptr;
  ASSERT_EQ(sqlite3_open(fileName.c_str(), &file), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(file, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(file);
  sqlite3_close(file);
}

class GridsKeptAsTheirPressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterAllTransferFunctions();
    RandomGenerator.SetSeed(777);
  }
  std::string FileName() const { return Folder.File("history.sqlite"); }

  // Records the scripted session; the genes recorded under each generation.
  std::map<std::int64_t, std::string> RecordSession() {
    std::map<std::int64_t, std::string> recorded;
    TImageEvolutionModel model;
    THistoryRecorder recorder(model, std::make_unique<THistoryDatabase>(FileName()));
    model.OnHistoryChanged = [&] {
      if (const auto last = recorder.Database().LastGeneration())
        recorded[last->Id] = GenesOf(recorder.Database().LoadGeneration(last->Id));
    };
    ScriptedSession(model);
    EXPECT_TRUE(recorder.Recording()) << recorder.Problem();
    return recorded;
  }

  TScratchFolder Folder;
};

TEST_F(GridsKeptAsTheirPressTest, EveryGridOfASessionReadsBackGeneForGene) {
  std::vector<std::string> shown;
  {
    TImageEvolutionModel model;
    THistoryRecorder recorder(model, std::make_unique<THistoryDatabase>(FileName()));
    shown = ScriptedSession(model);
  }
  const std::vector<TGenerationRow> rows = Rows(FileName());
  ASSERT_EQ(rows.size(), shown.size());
  int kept = 0;
  int longest = 0;
  for (const TGenerationRow& row : rows) {
    kept += row.BredAgain > 0;
    longest = std::max(longest, row.BredAgain);
  }
  // Only the two roots and a grid every so many are stored as genes.
  EXPECT_GT(kept, static_cast<int>(rows.size()) * 9 / 10);
  EXPECT_EQ(longest, HistoryBredAgainRun);
  // Newest first, from a file just opened: every path is bred from its start.
  const THistoryDatabase database(FileName(), THistoryDatabase::TReadOnly{});
  std::vector<std::string> read(rows.size());
  for (std::size_t row = rows.size(); row-- > 0;)
    read[row] = GenesOf(database.LoadGeneration(rows[row].Id));
  // The rows are in the order the grids were first shown, the branch's
  // first grid after the grids it branched from.
  EXPECT_EQ(read, shown);
}

TEST_F(GridsKeptAsTheirPressTest, RecordingAndReadingChangeNoDrawOfTheSession) {
  // Both sessions start from the same generator and the same spare nodes.
  SetSpareNodeCount(0);
  std::vector<std::string> unrecorded;
  {
    TImageEvolutionModel model;
    unrecorded = ScriptedSession(model);
  }
  SetSpareNodeCount(0);
  RandomGenerator.SetSeed(777);
  TImageEvolutionModel model;
  THistoryRecorder recorder(model, std::make_unique<THistoryDatabase>(FileName()));
  // Reading grids back between the presses breeds them apart from the session.
  model.OnHistoryChanged = [&] {
    if (const auto last = recorder.Database().LastGeneration())
      recorder.Database().LoadGeneration(std::max<std::int64_t>(1, last->Id - 7));
  };
  EXPECT_EQ(ScriptedSession(model), unrecorded);
}

TEST_F(GridsKeptAsTheirPressTest, ReadingLeavesTheGeneratorAndTheObjectCacheAsTheyWere) {
  RecordSession();
  const THistoryDatabase database(FileName(), THistoryDatabase::TReadOnly{});
  RandomGenerator.SetSeed(31337);
  const int spareNodes = CacheHandler.NodeCache.Count();
  const int spareLinks = CacheHandler.ConnectCache.Count();
  const std::vector<TGenerationRow> rows = Rows(FileName());
  ASSERT_GT(rows.back().BredAgain, 0);
  database.LoadGeneration(rows.back().Id);
  EXPECT_EQ(RandomGenerator.Seed(), 31337u);
  EXPECT_EQ(CacheHandler.NodeCache.Count(), spareNodes);
  EXPECT_LE(CacheHandler.ConnectCache.Count(), spareLinks);
}

// Grids are bred again while a window paints or a press records: events run
// then would re-enter them.
TEST_F(GridsKeptAsTheirPressTest, BreedingAGridAgainRunsNoEvents) {
  struct TCountingPlatform : TNEATPlatform {
    int Runs = 0;
    void ProcessMessages() override { ++Runs; }
  } platform;
  const TInstalledPlatform installed(platform);
  TImageEvolutionModel model;
  model.Restart(GridImages);
  Press(model, 0);
  ASSERT_GT(platform.Runs, 0) << "the evaluation runs events; the test shows nothing";
  platform.Runs = 0;
  const TRecordedGeneration bred = model.History().Record(model.CurrentNode());
  EXPECT_TRUE(BreedsAgainTo(model.History().Record(0), *bred.BredBy, bred.Genotypes));
  EXPECT_EQ(platform.Runs, 0);
  EXPECT_EQ(&NEATPlatform(), &platform);
}

// Every grid recorded is bred again, and every move unpacks a grid: the
// links they leave in the object cache must not pile up.
TEST_F(GridsKeptAsTheirPressTest, ALongRecordedSessionWithMovesKeepsTheCacheSmall) {
  TImageEvolutionModel model;
  THistoryRecorder recorder(model, std::make_unique<THistoryDatabase>(FileName()));
  model.Restart(GridImages);
  int links = 0;
  for (int generation = 0; generation < 150; ++generation) {
    Press(model, generation);
    if (generation % 10 == 9) {
      model.GoBack();
      model.GoForward();
    }
  }
  for (int image = 0; image < model.ImageCount(); ++image)
    links += model.Genotype(image).ConnectList.Count();
  // The cache holds at most the links of a few grids: those the last
  // breedings freed.
  EXPECT_LE(CacheHandler.ConnectCache.Count(), 4 * links);
}

TEST_F(GridsKeptAsTheirPressTest, AGridItsPressDoesNotBreedAgainIsStoredAsItsGenes) {
  THistoryDatabase database(FileName());
  TImageEvolutionModel model;
  model.Restart(GridImages);
  const std::int64_t session = database.StartSession();
  const std::int64_t root = database.AddGeneration(session, 0, model.History().Record(0));
  Press(model, 0);
  TRecordedGeneration bred = model.History().Record(model.CurrentNode());
  // The same genes under a press that breeds others.
  bred.BredBy->Breeding->RandomSeed ^= 1;
  const std::int64_t child = database.AddGeneration(session, root, bred);
  EXPECT_EQ(Rows(FileName()).back().BredAgain, 0);
  EXPECT_EQ(GenesOf(THistoryDatabase(FileName(), THistoryDatabase::TReadOnly{})
                        .LoadGeneration(child)),
            GenesOf(model));
}

TEST_F(GridsKeptAsTheirPressTest, AGridEditedInPlaceIsStoredAsEditedAndBredFromAsEdited) {
  TImageEvolutionModel model;
  THistoryRecorder recorder(model, std::make_unique<THistoryDatabase>(FileName()));
  THistoryDatabase& database = recorder.Database();
  model.Restart(GridImages);
  for (int generation = 0; generation < 3; ++generation) Press(model, generation);
  const auto edit = [&](int image) {
    model.Genotype(image).ConnectList[0]->Weight += 0.5;
    model.GenotypesEdited();
  };
  edit(2);
  const std::int64_t edited = database.LastGeneration()->Id;
  EXPECT_EQ(GenesOf(database.LoadGeneration(edited)), GenesOf(model));
  EXPECT_EQ(Rows(FileName()).back().BredAgain, 0);
  Press(model, 3);
  const std::string bred = GenesOf(model);
  EXPECT_EQ(Rows(FileName()).back().BredAgain, 1);
  // Edited once it has bred: a grid of its own beside it.
  model.GoBack();
  edit(5);
  const std::int64_t branch = database.LastGeneration()->Id;
  EXPECT_NE(branch, edited);
  EXPECT_EQ(GenesOf(database.LoadGeneration(branch)), GenesOf(model));
  const THistoryDatabase reread(FileName(), THistoryDatabase::TReadOnly{});
  EXPECT_EQ(GenesOf(reread.LoadGeneration(edited + 1)), bred);
  EXPECT_EQ(reread.Generations(1).back().Parent, reread.Generations(1)[2].Id);
}

// A press as the first files wrote it ends with the engine state; one since
// also says where its breeding began and which biases were marked.
TEST(PressTextTest, ReadsTheTextsOfEveryVersionAndRefusesAStrangeEnd) {
  TGenerationPress press;
  press.Clicks = {1, 0};
  press.Locks = {false, true};
  press.Settings.PopulationSize = 2;
  press.Engine.RandomSeed = 4000000000u;
  press.Engine.SpareNodes = 7;
  const std::string first = GenerationPressText(press);
  EXPECT_EQ(GenerationPressFromText(first), press);
  press.Breeding = TBreedingStart{123456789u, 9};
  press.BiasMarked = {true, false};
  const std::string text = GenerationPressText(press);
  EXPECT_EQ(text, first + "breeding 123456789 9\nbias 2 1 0\n");
  EXPECT_EQ(GenerationPressFromText(text), press);
  press.Breeding.reset();
  EXPECT_EQ(GenerationPressFromText(first + "bias 2 1 0\n"), press);
  EXPECT_THROW(GenerationPressFromText(first + "brewing 1 2\n"), EConvertError);
  EXPECT_THROW(GenerationPressFromText(first + "breeding 1\n"), EConvertError);
  EXPECT_THROW(GenerationPressFromText(first + "breeding 1 -3\n"), EConvertError);
}

struct TSpoiledPress {
  const char* Name;
  // SQL run on the newest generation, kept as its press.
  const char* Spoil;
  const char* Message;
};

const TSpoiledPress SpoiledPresses[] = {
    {"another hash", "UPDATE generations SET grid_hash = '0123456789abcdef' WHERE id = {id}",
     "does not breed again to the grid that was recorded"},
    {"other clicks",
     "UPDATE generations SET bred_by = replace(bred_by, 'clicks 12 ', 'clicks 12 9') "
     "WHERE id = {id}",
     "does not breed again"},
    {"no parent", "UPDATE generations SET parent = NULL WHERE id = {id}", "has no parent"},
    {"its own parent", "UPDATE generations SET parent = id WHERE id = {id}",
     "too many times over"},
    {"a press for another grid",
     "UPDATE generations SET bred_by = replace(bred_by, 'settings 12 ', 'settings 900000 ') "
     "WHERE id = {id}",
     "does not fit the grid"},
};

class SpoiledPressTest : public GridsKeptAsTheirPressTest,
                         public ::testing::WithParamInterface<TSpoiledPress> {};

TEST_P(SpoiledPressTest, IsAConversionErrorThatSaysWhy) {
  RecordSession();
  const std::vector<TGenerationRow> rows = Rows(FileName());
  ASSERT_GT(rows.back().BredAgain, 0);
  std::string sql = GetParam().Spoil;
  sql.replace(sql.find("{id}"), 4, std::to_string(rows.back().Id));
  Sql(FileName(), sql);
  const THistoryDatabase database(FileName(), THistoryDatabase::TReadOnly{});
  try {
    database.LoadGeneration(rows.back().Id);
    FAIL() << "read a spoiled grid";
  } catch (const EConvertError& error) {
    EXPECT_NE(std::string(error.what()).find(GetParam().Message), std::string::npos)
        << error.what();
  }
  // The grid before it reads as it did.
  EXPECT_NO_THROW(database.LoadGeneration(rows[rows.size() - 2].Id));
}

INSTANTIATE_TEST_SUITE_P(Presses, SpoiledPressTest, ::testing::ValuesIn(SpoiledPresses),
                         [](const auto& testInfo) {
                           std::string name;
                           for (const char c : std::string(testInfo.param.Name))
                             name += std::isalnum(c) ? c : '_';
                           return name;
                         });

}  // namespace
