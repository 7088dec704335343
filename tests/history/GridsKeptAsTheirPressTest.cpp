// Grids kept as the press that bred them: they read back gene for gene,
// recording and reading them changes no draw of the session, and a file whose
// presses no longer breed what was recorded says so instead of showing other
// images.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <optional>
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
  EXPECT_EQ(
      GenesOf(THistoryDatabase(FileName(), THistoryDatabase::TReadOnly{}).LoadGeneration(child)),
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

// A generation's place in its run of grids kept as their press.
struct TRunRow {
  std::int64_t Id = 0;
  std::int64_t Parent = 0;
  int BredAgain = 0;
  std::optional<std::int64_t> Work;
};

std::vector<TRunRow> RunRows(const std::string& fileName) {
  sqlite3* file = nullptr;
  EXPECT_EQ(sqlite3_open(fileName.c_str(), &file), SQLITE_OK);
  sqlite3_stmt* query = nullptr;
  std::vector<TRunRow> rows;
  if (sqlite3_prepare_v2(file,
                         "SELECT id, parent, bred_again, bred_work FROM generations ORDER BY id",
                         -1, &query, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << sqlite3_errmsg(file);
    sqlite3_close(file);
    return rows;
  }
  while (sqlite3_step(query) == SQLITE_ROW) {
    TRunRow row{sqlite3_column_int64(query, 0), sqlite3_column_int64(query, 1),
                sqlite3_column_int(query, 2), std::nullopt};
    if (sqlite3_column_type(query, 3) != SQLITE_NULL) row.Work = sqlite3_column_int64(query, 3);
    rows.push_back(row);
  }
  sqlite3_finalize(query);
  sqlite3_close(file);
  return rows;
}

struct TWorkBudget {
  const char* Name;
  std::int64_t Work;
};

// The scripted session's grids pack into 4 to 9 KB each.
const TWorkBudget WorkBudgets[] = {
    {"none", 0},
    {"a few grids", 20000},
    {"as this version keeps", HistoryBredAgainWork},
};

class WorkBudgetTest : public GridsKeptAsTheirPressTest,
                       public ::testing::WithParamInterface<TWorkBudget> {};

TEST_P(WorkBudgetTest, EndsARunWhereReadingWouldTakeMoreAndEveryGridReadsBack) {
  const std::int64_t budget = GetParam().Work;
  std::vector<std::string> shown;
  {
    TImageEvolutionModel model;
    THistoryRecorder recorder(model, std::make_unique<THistoryDatabase>(FileName()));
    recorder.Database().SetBredAgainWork(budget);
    shown = ScriptedSession(model);
  }
  const std::vector<TRunRow> rows = RunRows(FileName());
  ASSERT_EQ(rows.size(), shown.size());
  const THistoryDatabase database(FileName(), THistoryDatabase::TReadOnly{});
  std::map<std::int64_t, TRunRow> byId;
  int longest = 0;
  for (const TRunRow& row : rows) {
    byId[row.Id] = row;
    longest = std::max(longest, row.BredAgain);
    ASSERT_TRUE(row.Work) << row.Id;
    if (row.BredAgain == 0) {
      EXPECT_EQ(*row.Work, 0) << row.Id;
      continue;
    }
    // The work of its parent's run and that of breeding it from its parent.
    const TRunRow& parent = byId.at(row.Parent);
    EXPECT_EQ(row.BredAgain, parent.BredAgain + 1) << row.Id;
    EXPECT_EQ(*row.Work,
              *parent.Work + static_cast<std::int64_t>(
                                 database.LoadGeneration(row.Parent).Genotypes.RawSize()))
        << row.Id;
    EXPECT_LE(*row.Work, budget) << row.Id;
  }
  if (budget == 0) EXPECT_EQ(longest, 0);
  if (budget == 20000) EXPECT_GT(longest, 1);
  if (budget == 20000) EXPECT_LT(longest, HistoryBredAgainRun);
  if (budget == HistoryBredAgainWork) EXPECT_EQ(longest, HistoryBredAgainRun);
  // Newest first, from a file just opened: every line is bred from its start.
  const THistoryDatabase reread(FileName(), THistoryDatabase::TReadOnly{});
  std::vector<std::string> read(rows.size());
  for (std::size_t row = rows.size(); row-- > 0;)
    read[row] = GenesOf(reread.LoadGeneration(rows[row].Id));
  EXPECT_EQ(read, shown);
}

INSTANTIATE_TEST_SUITE_P(Budgets, WorkBudgetTest, ::testing::ValuesIn(WorkBudgets),
                         [](const auto& testInfo) {
                           std::string name;
                           for (const char c : std::string(testInfo.param.Name))
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

TEST_F(GridsKeptAsTheirPressTest, AFileOfTheEarlierSchemaIsUpgradedInPlaceAndItsRunsEndThere) {
  const std::map<std::int64_t, std::string> recorded = RecordSession();
  Sql(FileName(), "ALTER TABLE generations DROP COLUMN bred_work; UPDATE schema SET version = 3");
  const std::int64_t last = Rows(FileName()).back().Id;
  ASSERT_GT(Rows(FileName()).back().BredAgain, 0);
  {
    const THistoryDatabase database(FileName(), THistoryDatabase::TReadOnly{});
    for (const auto& [generation, genes] : recorded)
      EXPECT_EQ(GenesOf(database.LoadGeneration(generation)), genes) << generation;
  }
  TImageEvolutionModel model;
  THistoryRecorder recorder(model, std::make_unique<THistoryDatabase>(FileName()));
  EXPECT_TRUE(recorder.Database().OpenMessage().empty()) << recorder.Database().OpenMessage();
  // The grids kept before have no work counted: the grid bred from the last
  // of them stores its genes, and a run starts again from there.
  for (const TRunRow& row : RunRows(FileName())) EXPECT_FALSE(row.Work) << row.Id;
  ASSERT_TRUE(recorder.ContinueLastSession());
  Press(model, 200);
  const std::string stored = GenesOf(model);
  Press(model, 201);
  const std::vector<TRunRow> rows = RunRows(FileName());
  ASSERT_EQ(rows.size(), recorded.size() + 2);
  EXPECT_EQ(rows[rows.size() - 2].Parent, last);
  EXPECT_EQ(rows[rows.size() - 2].BredAgain, 0);
  EXPECT_EQ(rows.back().BredAgain, 1);
  const THistoryDatabase database(FileName(), THistoryDatabase::TReadOnly{});
  ASSERT_TRUE(rows.back().Work);
  EXPECT_EQ(*rows.back().Work,
            static_cast<std::int64_t>(
                database.LoadGeneration(rows[rows.size() - 2].Id).Genotypes.RawSize()));
  EXPECT_EQ(GenesOf(database.LoadGeneration(rows[rows.size() - 2].Id)), stored);
  EXPECT_EQ(GenesOf(database.LoadGeneration(rows.back().Id)), GenesOf(model));
  for (const auto& [generation, genes] : recorded)
    EXPECT_EQ(GenesOf(database.LoadGeneration(generation)), genes) << generation;
  sqlite3* file = nullptr;
  ASSERT_EQ(sqlite3_open(FileName().c_str(), &file), SQLITE_OK);
  sqlite3_stmt* version = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(file, "SELECT version FROM schema", -1, &version, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(version), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(version, 0), HistorySchemaVersion);
  sqlite3_finalize(version);
  sqlite3_close(file);
}

// Reading a grid breeds every grid on its way again: one of them that no
// longer breeds what was recorded is named.
TEST_F(GridsKeptAsTheirPressTest, AGridOnTheWayThatDoesNotBreedAgainIsNamed) {
  RecordSession();
  const std::vector<TRunRow> rows = RunRows(FileName());
  const auto far = std::find_if(rows.rbegin(), rows.rend(),
                                [](const TRunRow& row) { return row.BredAgain >= 3; });
  ASSERT_NE(far, rows.rend());
  Sql(FileName(), "UPDATE generations SET grid_hash = '0123456789abcdef' WHERE id = " +
                      std::to_string(far->Parent));
  const THistoryDatabase database(FileName(), THistoryDatabase::TReadOnly{});
  try {
    database.LoadGeneration(far->Id);
    FAIL() << "read a grid bred from a spoiled one";
  } catch (const EConvertError& error) {
    EXPECT_NE(std::string(error.what())
                  .find("Generation " + std::to_string(far->Parent) + " does not breed again"),
              std::string::npos)
        << error.what();
  }
}

// A press of the earlier form does not say where its breeding began: the
// grids of a line breed again from the engine state alone, each from the one
// bred before it.
TEST_F(GridsKeptAsTheirPressTest, PressesOfTheEarlierFormBreedAgainAlongALine) {
  const std::map<std::int64_t, std::string> recorded = RecordSession();
  sqlite3* file = nullptr;
  ASSERT_EQ(sqlite3_open(FileName().c_str(), &file), SQLITE_OK);
  std::vector<std::pair<std::int64_t, std::string>> presses;
  sqlite3_stmt* query = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(file, "SELECT id, bred_by FROM generations WHERE bred_by NOT NULL",
                               -1, &query, nullptr),
            SQLITE_OK);
  while (sqlite3_step(query) == SQLITE_ROW)
    presses.emplace_back(sqlite3_column_int64(query, 0),
                         reinterpret_cast<const char*>(sqlite3_column_text(query, 1)));
  sqlite3_finalize(query);
  sqlite3_close(file);
  ASSERT_FALSE(presses.empty());
  for (auto& [generation, press] : presses) {
    const std::size_t breeding = press.find("breeding ");
    ASSERT_NE(breeding, std::string::npos) << generation;
    press.erase(breeding, press.find('\n', breeding) + 1 - breeding);
    Sql(FileName(), "UPDATE generations SET bred_by = '" + press +
                        "' WHERE id = " + std::to_string(generation));
  }
  const THistoryDatabase database(FileName(), THistoryDatabase::TReadOnly{});
  for (auto generation = recorded.rbegin(); generation != recorded.rend(); ++generation)
    EXPECT_EQ(GenesOf(database.LoadGeneration(generation->first)), generation->second)
        << generation->first;
}

// A chain of deltas costs its length times the genotype's size to read:
// where that passes the budget, a grid stores one genotype whole and its
// siblings as deltas of it.
TEST_F(GridsKeptAsTheirPressTest, ChainsOfDeltasStayWithinTheirBudgetAndReadBackExactly) {
  std::map<std::int64_t, std::string> recorded;
  std::size_t budget = 0;
  {
    TImageEvolutionModel model;
    THistoryRecorder recorder(model, std::make_unique<THistoryDatabase>(FileName()));
    recorder.Database().SetBredAgainLimit(0);
    model.Restart(GridImages);
    // Room for a chain of about four of these genotypes.
    budget = 4 * TPackedGenotypes::Raw({&model.Genotype(0)}).size();
    recorder.Database().SetDeltaChainBytes(budget);
    for (int generation = 0; generation < 30; ++generation) {
      Press(model, generation);
      recorded[recorder.Database().LastGeneration()->Id] = GenesOf(model);
    }
  }
  const THistoryDatabase database(FileName(), THistoryDatabase::TReadOnly{});
  for (const auto& [generation, genes] : recorded)
    EXPECT_EQ(GenesOf(database.LoadGeneration(generation)), genes) << generation;
  sqlite3* file = nullptr;
  ASSERT_EQ(sqlite3_open(FileName().c_str(), &file), SQLITE_OK);
  sqlite3_stmt* query = nullptr;
  // Per genotype: the grid that first holds it, its depth and its packing.
  ASSERT_EQ(sqlite3_prepare_v2(file,
                               "SELECT min(s.generation), g.depth, g.genes, g.base IS NULL "
                               "FROM slots s JOIN genotypes g ON g.hash = s.genotype "
                               "GROUP BY g.hash",
                               -1, &query, nullptr),
            SQLITE_OK);
  std::map<std::int64_t, int> wholeInGrid;
  int deepest = 0;
  while (sqlite3_step(query) == SQLITE_ROW) {
    const int depth = sqlite3_column_int(query, 1);
    const std::string bytes(static_cast<const char*>(sqlite3_column_blob(query, 2)),
                            static_cast<std::size_t>(sqlite3_column_bytes(query, 2)));
    // The restarted grid was stored before the budget was set.
    const std::int64_t grid = sqlite3_column_int64(query, 0);
    if (grid == 1) continue;
    deepest = std::max(deepest, depth);
    // Reading it inflates it and every delta below it.
    EXPECT_LE((depth + 1) * TPackedGenotypes::FromBytes(1, bytes).RawSize(), budget);
    if (sqlite3_column_int(query, 3) != 0) ++wholeInGrid[grid];
  }
  sqlite3_finalize(query);
  sqlite3_close(file);
  EXPECT_GE(deepest, 2);
  // Again and again one genotype of a grid.
  EXPECT_GT(wholeInGrid.size(), 3u);
  for (const auto& [generation, whole] : wholeInGrid) EXPECT_EQ(whole, 1) << generation;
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
    {"its own parent", "UPDATE generations SET parent = id WHERE id = {id}", "too many times over"},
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
