// The history on disk: what is recorded reads back and replays exactly,
// genotypes are stored once, damaged files are moved aside, a full disk stops
// the recording, and a kill at any moment leaves a sound file.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "uFileBytes.h"
#include "uHistoryDatabase.h"
#include "uImageEvolutionModel.h"
#include "uNEATMisc.h"
#include "uNEATRandom.h"
#include "uScratchFolder.h"
#include "uTransferFunctionClasses.h"

namespace {

// Every grid here has twelve images. Press takes its click positions modulo this number, and the
// bound on stored genotypes further down is worked out from it.
constexpr int GridImages = 12;

// The genes as text in image order, so that two grids compare with one vector equality and a
// failed test prints the genes that differ.
std::vector<std::string> GridOf(const TImageEvolutionModel& model) {
  std::vector<std::string> genes;
  for (int image = 0; image < model.ImageCount(); ++image)
    genes.push_back(model.Genotype(image).AsText());
  return genes;
}

// The same text in the same order for a grid read from the file, which makes it comparable with
// the grid of a model.
std::vector<std::string> GridOf(const TRecordedGeneration& grid) {
  std::vector<std::string> genes;
  for (const auto& genotype : grid.Genotypes.Unpack(nullptr)) genes.push_back(genotype->AsText());
  return genes;
}

// One step of a user: two clicks, then the breeding they ask for. The positions follow from the
// generation number, so a run repeats: generation 2 clicks images 2 and 17 % 12 = 5. The two never
// fall on one image, since they would meet only where 6 * generation + 3 is a multiple of 12, and
// that sum is odd.
void Press(TImageEvolutionModel& model, int generation) {
  model.AddClick(generation % GridImages);
  model.AddClick((generation * 7 + 3) % GridImages);
  model.NewGeneration();
}

// Works on the file through a plain SQLite connection, past THistoryDatabase. The string may hold
// several statements, which sqlite3_exec runs in turn. A failed ASSERT leaves this helper but not
// the test that called it.
void Sql(const std::string& fileName, const char* sql) {
  sqlite3* database = nullptr;
  // Creates the file if there is none, which the case with another program's database relies on
  // after removing the history.
  ASSERT_EQ(sqlite3_open(fileName.c_str(), &database), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(database, sql, nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(database);
  sqlite3_close(database);
}

// gtest makes a new fixture object for each test, so each one starts with a scratch folder and a
// history file of its own.
class HistoryDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterAllTransferFunctions();
    // The generator is shared by the whole process. Seeding it before each test keeps the bred
    // grids independent of the tests that ran earlier.
    RandomGenerator.SetSeed(4242);
  }
  // The file lies one folder down, so that a test can put something else where the folder data
  // should be.
  std::string FileName() const { return Folder.File("data/history.sqlite"); }

  TScratchFolder Folder;
};

// Restart shows generation 1 and the five presses lead to generation 6. The id of generation 5 is
// noted before its clicks are made, and the second half breeds generation 6 again from that row.
TEST_F(HistoryDatabaseTest, ARecordedSessionReadsBackAndReplaysExactly) {
  std::vector<std::string> bred;
  std::int64_t pressed = 0;
  {
    TImageEvolutionModel model;
    // The recorder takes over the database. Being declared after the model it is destroyed before
    // it, and the end of the block closes the file for the second half.
    THistoryRecorder recorder(model, std::make_unique<THistoryDatabase>(FileName()));
    model.Restart(GridImages);
    for (int generation = 0; generation < 4; ++generation) Press(model, generation);
    // Taken before the last press. The clicks of that press must still reach this row, which the
    // check on TotalClicks after reloading shows.
    pressed = recorder.Database().LastGeneration()->Id;
    Press(model, 4);
    bred = GridOf(model);
    const TRecordedGeneration last =
        recorder.Database().LoadGeneration(recorder.Database().LastGeneration()->Id);
    EXPECT_EQ(GridOf(last), bred);
    EXPECT_EQ(last.State, model.History().Record(model.CurrentNode()).State);
    EXPECT_EQ(last.GenerationNumber, 6);
    EXPECT_TRUE(recorder.Recording());
  }
  // Another session brings back the grid of the last press and breeds the
  // same grid from it.
  TImageEvolutionModel model;
  THistoryDatabase database(FileName());
  EXPECT_EQ(database.OpenMessage(), "");
  TRecordedGeneration grid = database.LoadGeneration(pressed);
  EXPECT_GT(grid.State.TotalClicks(), 0);
  // The grid is moved into the model, so nothing below may read it again.
  model.ContinueFrom(std::move(grid));
  // No click is added here: the breeding works from the clicks that came with the recorded state.
  // The shared generator has moved on since the first session, so equal grids mean that the record
  // holds what the breeding draws on.
  model.NewGeneration();
  EXPECT_EQ(GridOf(model), bred);

  const std::vector<THistorySession> sessions = database.Sessions();
  // The second model has no recorder, so its breeding adds neither a session nor a generation to
  // the counts below.
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0].Generations, 6);
  EXPECT_EQ(sessions[0].Branches, 0);
  EXPECT_EQ(sessions[0].LastGenerationNumber, 6);
}

// The first block records numbers 1, 2 and 3, goes back to 2 and breeds a second number 3: four
// generations and one branch. The continued session starts from that second 3, and one more press
// makes five generations ending at number 4.
TEST_F(HistoryDatabaseTest, ContinuingGoesOnInTheSameSessionAndBranchesAreCounted) {
  {
    TImageEvolutionModel model;
    THistoryRecorder recorder(model, std::make_unique<THistoryDatabase>(FileName()));
    model.Restart(GridImages);
    Press(model, 0);
    Press(model, 1);
    model.GoBack();
    // The grid gone back to still has the clicks that were pressed on it, 1 and 10. Without
    // clearing them the press would not be click 5 alone; with the old clicks unchanged it would
    // lead to the grid already bred.
    model.ClearClicks();
    model.AddClick(5);
    model.NewGeneration();
  }
  TImageEvolutionModel model;
  THistoryRecorder recorder(model, std::make_unique<THistoryDatabase>(FileName()));
  // Gives false when there is nothing to continue, so the checks after it need this to hold.
  ASSERT_TRUE(recorder.ContinueLastSession());
  EXPECT_EQ(model.GenerationNumber(), 3);
  Press(model, 2);
  const std::vector<THistorySession> sessions = recorder.Database().Sessions();
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0].Generations, 5);
  EXPECT_EQ(sessions[0].Branches, 1);
  EXPECT_EQ(sessions[0].LastGenerationNumber, 4);
}

// A genotype that stays in the grid must share one row. Twenty presses and the first grid make 21
// grids; if the locked image is stored once and the other 11 are new each time, that is at most 21
// * 11 + 1 = 232 rows, against 252 with a row for each image.
TEST_F(HistoryDatabaseTest, AGenotypeKeptOverManyGenerationsIsStoredOnce) {
  TImageEvolutionModel model;
  THistoryRecorder recorder(model, std::make_unique<THistoryDatabase>(FileName()));
  model.Restart(GridImages);
  // Locked before the first press, so that image 0 carries the same genotype through all the
  // grids.
  model.SetLocked(0, true);
  constexpr int Generations = 20;
  for (int generation = 0; generation < Generations; ++generation) Press(model, generation);
  // Every grid holds the locked genotype, and the best is kept in its place.
  EXPECT_LE(recorder.Database().GenotypeCount(), (Generations + 1) * (GridImages - 1) + 1);
  const int stored = recorder.Database().GenotypeCount();
  const auto last = recorder.Database().LastGeneration();
  // Writes the last grid over itself. The genotypes are already in the file, so the count must not
  // move.
  recorder.Database().UpdateGeneration(last->Id, recorder.Database().LoadGeneration(last->Id));
  EXPECT_EQ(recorder.Database().GenotypeCount(), stored);
}

TEST_F(HistoryDatabaseTest, GenotypesAreDeltasOfTheParentGridAndReadBackExactly) {
  // Longer than the longest chain of deltas, so that some are stored whole again.
  constexpr int Generations = HistoryMaxDeltaDepth + 8;
  // The id of each generation with its genes as they were in memory, to compare with the file
  // after the model is gone.
  std::vector<std::pair<std::int64_t, std::vector<std::string>>> recorded;
  {
    TImageEvolutionModel model;
    THistoryRecorder recorder(model, std::make_unique<THistoryDatabase>(FileName()));
    // Every grid's genes stored, none kept as its press.
    recorder.Database().SetBredAgainLimit(0);
    model.Restart(GridImages);
    for (int generation = 0; generation < Generations; ++generation) {
      Press(model, generation);
      recorded.emplace_back(recorder.Database().LastGeneration()->Id, GridOf(model));
    }
  }
  // The recorder is closed by now, so these grids come from the file alone, each rebuilt through
  // its chain of deltas.
  const THistoryDatabase database(FileName(), THistoryDatabase::TReadOnly{});
  for (const auto& [generation, genes] : recorded)
    EXPECT_EQ(GridOf(database.LoadGeneration(generation)), genes) << generation;
  sqlite3* file = nullptr;
  ASSERT_EQ(sqlite3_open(FileName().c_str(), &file), SQLITE_OK);
  sqlite3_stmt* query = nullptr;
  // In SQLite a comparison yields 0 or 1, so the sums count rows: those with a base are deltas,
  // those without are stored whole.
  ASSERT_EQ(sqlite3_prepare_v2(file,
                               "SELECT sum(base IS NOT NULL), sum(base IS NULL), max(depth) "
                               "FROM genotypes",
                               -1, &query, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(query), SQLITE_ROW);
  const int deltas = sqlite3_column_int(query, 0);
  const int whole = sqlite3_column_int(query, 1);
  // Storing whole must stay the exception, with more than ten deltas for each whole genotype.
  EXPECT_GT(deltas, 10 * whole);
  // Equality checks both sides: the run is long enough for a chain to reach the limit, and no
  // chain goes beyond it.
  EXPECT_EQ(sqlite3_column_int(query, 2), HistoryMaxDeltaDepth);
  // The statement has to go first, because sqlite3_close refuses to close a connection that still
  // has an open statement.
  sqlite3_finalize(query);
  sqlite3_close(file);
}

// The genotypes of a file stored whole under made-up names, as the first
// version of the history kept them.
void MakeFirstVersion(const std::string& fileName,
                      const std::vector<std::pair<std::int64_t, TRecordedGeneration>>& grids) {
  // The slots name genotypes by their key, so they go together with the table they point into. The
  // other tables keep their rows, and the loop below fills these two again from the loaded grids.
  Sql(fileName,
      "DROP TABLE genotypes; DELETE FROM slots; UPDATE schema SET version = 1; "
      "CREATE TABLE genotypes(hash TEXT PRIMARY KEY, genes BLOB NOT NULL) WITHOUT ROWID;");
  sqlite3* file = nullptr;
  ASSERT_EQ(sqlite3_open(fileName.c_str(), &file), SQLITE_OK);
  for (const auto& [generation, grid] : grids) {
    int slot = 0;
    for (const auto& genotype : grid.Genotypes.Unpack(nullptr)) {
      // Generation 3, slot 0 becomes "3-0". The pair is unique, so a genotype that lives through
      // several generations gets a row for each of them here.
      const std::string hash = std::to_string(generation) + "-" + std::to_string(slot);
      // Packed alone, the genotype can be read without any other row.
      const std::string genes = TPackedGenotypes::Pack({genotype.get()}).Bytes();
      // Two statements in one string, with the blob as the single parameter of the first. The slot
      // is counted up here, after the name above was built from it, so both rows speak of the same
      // slot.
      const std::string sql =
          "INSERT INTO genotypes VALUES ('" + hash + "', ?); INSERT INTO slots VALUES (" +
          std::to_string(generation) + ", " + std::to_string(slot++) + ", '" + hash + "');";
      sqlite3_stmt* insert = nullptr;
      const char* rest = nullptr;
      // SQLite compiles just the first statement and points rest at the second, which is run
      // further down. As rest points into sql, that string must live until then.
      ASSERT_EQ(sqlite3_prepare_v2(file, sql.c_str(), -1, &insert, &rest), SQLITE_OK);
      // SQLITE_STATIC tells SQLite not to copy the bytes, so genes must stay unchanged until the
      // statement is finalized.
      sqlite3_bind_blob(insert, 1, genes.data(), static_cast<int>(genes.size()), SQLITE_STATIC);
      ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
      sqlite3_finalize(insert);
      // The slot row follows once its genotype is in the table.
      ASSERT_EQ(sqlite3_exec(file, rest, nullptr, nullptr, nullptr), SQLITE_OK);
    }
  }
  sqlite3_close(file);
}

// Three presses give four generations, which are loaded, rewritten in the old form, and compared
// twice: through a read-only opening, and after a recorder has opened the file and added to it.
TEST_F(HistoryDatabaseTest, AFileOfTheFirstVersionReadsAndGoesOnRecording) {
  std::vector<std::pair<std::int64_t, TRecordedGeneration>> grids;
  {
    TImageEvolutionModel model;
    THistoryRecorder recorder(model, std::make_unique<THistoryDatabase>(FileName()));
    model.Restart(GridImages);
    for (int generation = 0; generation < 3; ++generation) Press(model, generation);
    for (const auto& generation : recorder.Database().Generations(1))
      grids.emplace_back(generation.Id, recorder.Database().LoadGeneration(generation.Id));
  }
  // Runs after the block above has closed the recorder, so no other connection has the file open
  // while its tables are dropped.
  MakeFirstVersion(FileName(), grids);
  {
    const THistoryDatabase database(FileName(), THistoryDatabase::TReadOnly{});
    for (const auto& [generation, grid] : grids)
      EXPECT_EQ(GridOf(database.LoadGeneration(generation)), GridOf(grid)) << generation;
  }
  TImageEvolutionModel model;
  THistoryRecorder recorder(model, std::make_unique<THistoryDatabase>(FileName()));
  EXPECT_TRUE(recorder.Database().OpenMessage().empty()) << recorder.Database().OpenMessage();
  ASSERT_TRUE(recorder.ContinueLastSession());
  // The new grid descends from one whose genotypes have made-up names. Both the new and the old
  // generations must read back afterwards.
  Press(model, 3);
  const auto last = recorder.Database().LastGeneration();
  EXPECT_EQ(GridOf(recorder.Database().LoadGeneration(last->Id)), GridOf(model));
  for (const auto& [generation, grid] : grids)
    EXPECT_EQ(GridOf(recorder.Database().LoadGeneration(generation)), GridOf(grid)) << generation;
  EXPECT_EQ(recorder.Database().IntegrityCheck(), "ok");
}

struct TDamagedFile {
  // Also becomes the name of the test, with an underscore for each character that is no letter or
  // digit.
  const char* Name;
  // Spoils the file at FileName, a history with one session.
  void (*Spoil)(const std::string& fileName);
};

const TDamagedFile DamagedFiles[] = {
    {"truncated",
     [](const std::string& fileName) {
       const std::string bytes = ReadBytes(fileName);
       WriteBytes(fileName, bytes.substr(0, bytes.size() / 3));
     }},
    {"random bytes",
     [](const std::string& fileName) {
       // A fixed seed, so that the same bytes are written in every run.
       std::mt19937 random(7);
       std::string bytes(20000, '\0');
       for (char& c : bytes) c = static_cast<char>(random());
       WriteBytes(fileName, bytes);
     }},
    {"a page overwritten",
     [](const std::string& fileName) {
       std::string bytes = ReadBytes(fileName);
       // The first 4096 bytes stay, and with them the header by which SQLite knows its files, so
       // the damage shows only further in. The second condition keeps the loop inside a shorter
       // file.
       for (std::size_t i = 4096; i < 4096 + 300 && i < bytes.size(); ++i) bytes[i] = '\x7F';
       WriteBytes(fileName, bytes);
     }},
    {"another program's database",
     [](const std::string& fileName) {
       // Without the removal the table would be added to the history. This way the file is a sound
       // database that has none of the history's tables.
       std::filesystem::remove(fileName);
       Sql(fileName, "CREATE TABLE recipes(name TEXT)");
     }},
    {"a newer schema",
     [](const std::string& fileName) { Sql(fileName, "UPDATE schema SET version = 99"); }},
};

class DamagedHistoryTest : public HistoryDatabaseTest,
                           public ::testing::WithParamInterface<TDamagedFile> {};

TEST_P(DamagedHistoryTest, IsMovedAsideUnderANewNameAndANewHistoryBegins) {
  { THistoryDatabase(FileName()).StartSession(); }
  // The database of the line before was a temporary and is closed already, so the damage is done
  // to a file at rest.
  GetParam().Spoil(FileName());
  // Kept to compare with the file moved aside, which must hold the damaged bytes unchanged.
  const std::string spoiled = ReadBytes(FileName());
  std::string firstAside;
  // The second round puts the same bytes back in the same place, and they must be moved to another
  // name than in the first.
  for (int time = 0; time < 2; ++time) {
    {
      THistoryDatabase database(FileName());
      ASSERT_NE(database.OpenMessage(), "");
      EXPECT_NE(database.OpenMessage().find(database.MovedAsideTo()), std::string::npos)
          << database.OpenMessage();
      EXPECT_EQ(ReadBytes(database.MovedAsideTo()), spoiled);
      EXPECT_NE(database.MovedAsideTo(), firstAside);
      firstAside = database.MovedAsideTo();
      EXPECT_TRUE(database.Sessions().empty());
      // The history begun in place of the damaged one must take a session and pass its check.
      database.StartSession();
      EXPECT_EQ(database.IntegrityCheck(), "ok");
    }
    // The same damage again, the same second: the first copy stays.
    std::filesystem::remove(FileName());
    WriteBytes(FileName(), spoiled);
  }
  EXPECT_EQ(ReadBytes(firstAside), spoiled);
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedHistoryTest, ::testing::ValuesIn(DamagedFiles),
                         [](const auto& testInfo) {
                           // gtest accepts letters, digits and underscores in these names, so
                           // "another program's database" turns into another_program_s_database.
                           // Two cases must not end up with the same name.
                           std::string name;
                           for (const char c : std::string(testInfo.param.Name))
                             name += std::isalnum(c) ? c : '_';
                           return name;
                         });

TEST_F(HistoryDatabaseTest, AGenotypeThatDoesNotReadIsAConversionError) {
  std::int64_t generation = 0;
  {
    TImageEvolutionModel model;
    THistoryRecorder recorder(model, std::make_unique<THistoryDatabase>(FileName()));
    model.Restart(GridImages);
    generation = recorder.Database().LastGeneration()->Id;
  }
  // The database stays well formed and the generation keeps its row. What fails is the reading of
  // the genes, hence a conversion error and not the list error of an id that is not there.
  Sql(FileName(), "UPDATE genotypes SET genes = x'0102030405'");
  THistoryDatabase database(FileName());
  EXPECT_THROW(database.LoadGeneration(generation), EConvertError);
  EXPECT_THROW(database.LoadGeneration(generation + 100), EListError);
}

TEST_F(HistoryDatabaseTest, AFullDiskStopsTheRecordingOnceAndTheEvolutionGoesOn) {
  TImageEvolutionModel model;
  auto database = std::make_unique<THistoryDatabase>(FileName());
  // Taken before the pointer is moved into the recorder. The move changes the owner and not the
  // object, so the reference stays good as long as the recorder lives.
  THistoryDatabase& file = *database;
  THistoryRecorder recorder(model, std::move(database));
  model.Restart(GridImages);
  // No more pages than it has: the free room of the last page goes first.
  file.LimitPages(1);
  // Counts the presses. The limit of 50 ends the loop even if the recording never stops, and the
  // assertion after it then fails.
  int generation = 0;
  while (recorder.Recording() && generation < 50) Press(model, generation++);
  ASSERT_FALSE(recorder.Recording());
  EXPECT_NE(recorder.Problem().find("not recorded"), std::string::npos) << recorder.Problem();
  const std::string problem = recorder.Problem();
  Press(model, generation++);
  // A further press neither adds to the message nor replaces it.
  EXPECT_EQ(recorder.Problem(), problem);
  // Restart gives number 1 and each press adds one, recorded or not, so after 7 presses the model
  // stands at 8.
  EXPECT_EQ(model.GenerationNumber(), generation + 1);
}

// Opens the history as the program does (recording) or as visaro-cli does
// (read-only), and closes it again.
void OpenHistory(const std::string& fileName, bool readOnly) {
  // Each object is a temporary, closed at its semicolon. The braces in the second form matter:
  // with round brackets the statement would declare a variable called fileName.
  if (readOnly)
    THistoryDatabase(fileName, THistoryDatabase::TReadOnly{});
  else
    THistoryDatabase{fileName};
}

// Another program holds a sound history locked, in one of the ways SQLite
// locks a file: the history is not moved aside as damaged, but left as it
// is, and once the other program is done with it, it opens with every
// generation.
struct TLockHolder {
  // Used unchanged as the test name, so it may hold only letters, digits and underscores.
  const char* Name;
  // Run once on the history before the holder starts; may be empty.
  const char* Before;
  // What the other program runs and holds.
  const char* Holds;
  // Readers must wait too; a reserved lock lets them read what is committed.
  bool BlocksReaders;
};

// Each holder leaves a session row uncommitted. With the exclusive locks a reader is shut out too;
// BEGIN IMMEDIATE on a rollback journal takes a reserved lock, under which others can still read.
const TLockHolder LockHolders[] = {
    {"ExclusiveLockingModeInWal", "",
     "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; INSERT INTO sessions(started) VALUES('x');",
     true},
    {"ExclusiveRollbackJournal", "PRAGMA journal_mode=DELETE;",
     "BEGIN EXCLUSIVE; INSERT INTO sessions(started) VALUES('x');", true},
    {"ReservedRollbackJournal", "PRAGMA journal_mode=DELETE;",
     "BEGIN IMMEDIATE; INSERT INTO sessions(started) VALUES('x');", false},
};

class LockedHistoryTest : public HistoryDatabaseTest,
                          public ::testing::WithParamInterface<TLockHolder> {};

TEST_P(LockedHistoryTest, IsLeftAsItIsAndOpensOnceTheOtherProgramIsDone) {
  {
    TImageEvolutionModel model;
    THistoryRecorder recorder(model, std::make_unique<THistoryDatabase>(FileName()));
    model.Restart(GridImages);
    for (int generation = 0; generation < 3; ++generation) Press(model, generation);
  }
  // Skipped when the text is empty. It runs while no other connection is open, since SQLite cannot
  // change the journal mode of a file in use.
  if (*GetParam().Before) Sql(FileName(), GetParam().Before);

  // The other program is played by a second connection in this process. SQLite keeps connections
  // apart in the same way, so the locks work as between two programs.
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(FileName().c_str(), &holder), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(holder, GetParam().Holds, nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(holder);
  if (!GetParam().BlocksReaders) {
    const THistoryDatabase reader(FileName(), THistoryDatabase::TReadOnly{});
    // The holder has inserted a second session, but it is not committed, so the reader sees one.
    EXPECT_EQ(reader.Sessions().size(), 1u);
  }
  for (const bool readOnly : {false, true}) {
    // Under a reserved lock the read-only opening succeeds, as checked above, so there is no error
    // to expect.
    if (readOnly && !GetParam().BlocksReaders) continue;
    try {
      OpenHistory(FileName(), readOnly);
      ADD_FAILURE() << "opened while another program holds it, read-only " << readOnly;
    } catch (const EHistoryError& error) {
      // Busy marks a file that is merely held by another program, as distinct from one that cannot
      // be used.
      EXPECT_TRUE(error.Busy()) << error.what();
      const std::string message = error.what();
      // With 0 as its position rfind tries just the start of the text, so this asks whether the
      // message begins with these words.
      EXPECT_EQ(message.rfind("another program holds the history " + FileName() + " locked.", 0),
                0u)
          << message;
      EXPECT_NE(message.find(readOnly ? "Try again when that program is done with it."
                                      : "The file is left as it is; Visaro tries again at its "
                                        "next start."),
                std::string::npos)
          << message;
    }
  }
  // Nothing moved aside, the other program's journal in its place.
  const std::vector<std::string> whileHeld = FolderEntries(Folder.Path() / "data");
  for (const std::string& entry : whileHeld)
    EXPECT_EQ(entry.find("damaged"), std::string::npos) << entry;
  EXPECT_EQ(std::count(whileHeld.begin(), whileHeld.end(), "history.sqlite"), 1);

  // Takes back the inserted session and frees the lock. What remains is the one session with its
  // first grid and three presses, four generations.
  sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(holder);
  THistoryDatabase database(FileName());
  EXPECT_EQ(database.OpenMessage(), "");
  ASSERT_EQ(database.Sessions().size(), 1u);
  EXPECT_EQ(database.Sessions()[0].Generations, 4);
  EXPECT_EQ(database.IntegrityCheck(), "ok");
}

INSTANTIATE_TEST_SUITE_P(Holders, LockedHistoryTest, ::testing::ValuesIn(LockHolders),
                         [](const auto& holder) { return std::string(holder.param.Name); });

// A name that is no regular file is refused before SQLite opens it: a FIFO
// would block it, a device would be read as empty pages and get -journal
// and -wal files beside it, and a folder read as an I/O error.
struct TNotAFile {
  const char* Name;
  // Makes it at Path.
  void (*Make)(const std::string& path);
  // The words for it in the error message, which is compared as a whole.
  const char* Kind;
};

// The link stands for its target: the message has to name a character device, so the kind is that
// of what the link leads to.
const TNotAFile NotFiles[] = {
    {"Fifo", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, "a FIFO"},
    {"LinkToADevice",
     [](const std::string& path) { ASSERT_EQ(symlink("/dev/null", path.c_str()), 0); },
     "a character device"},
    {"Folder", [](const std::string& path) { std::filesystem::create_directory(path); },
     "a folder"},
};

class NotAHistoryFileTest : public HistoryDatabaseTest,
                            public ::testing::WithParamInterface<TNotAFile> {};

TEST_P(NotAHistoryFileTest, IsRefusedAndLeftAsItIs) {
  // Make creates just the last part of the path, so the folder has to be there first.
  std::filesystem::create_directories(Folder.Path() / "data");
  GetParam().Make(FileName());
  for (const bool readOnly : {false, true}) {
    try {
      OpenHistory(FileName(), readOnly);
      ADD_FAILURE() << "opened, read-only " << readOnly;
    } catch (const EHistoryError& error) {
      EXPECT_EQ(std::string(error.what()), "The history " + FileName() +
                                               " cannot be opened: it is " + GetParam().Kind +
                                               ", not a regular file; it is left as it is.");
    }
  }
  // One entry under the old name means that nothing was moved aside and no journal was left next
  // to it.
  EXPECT_EQ(FolderEntries(Folder.Path() / "data"), std::vector<std::string>{"history.sqlite"});
  // SQLite names these files after the database it opens. For the link that could be the device
  // itself, so they are looked for beside /dev/null as well.
  for (const char* suffix : {"-journal", "-wal", "-shm"})
    EXPECT_FALSE(std::filesystem::exists(std::string("/dev/null") + suffix)) << suffix;
}

INSTANTIATE_TEST_SUITE_P(Kinds, NotAHistoryFileTest, ::testing::ValuesIn(NotFiles),
                         [](const auto& kind) { return std::string(kind.param.Name); });

TEST_F(HistoryDatabaseTest, AnUnwritableFolderIsAHistoryError) {
  // With a file of that name in the way, the folder cannot be created.
  WriteBytes(Folder.File("data"), "a file where the folder should be");
  EXPECT_THROW(THistoryDatabase database(FileName()), EHistoryError);
}

// A session killed at random moments, over and over: every time the file
// opens undamaged and passes its full check. Every other kill comes at a
// random moment after the start, when the file may be opening; the others at
// a random moment after the child has recorded its first generation, however
// long its start took on a busy machine, so that the history grows.
TEST_F(HistoryDatabaseTest, AKillAtAnyMomentLeavesASoundFile) {
  constexpr int Kills = 100;
  // Fixes the delays, though not how far the child gets in that time, which depends on the
  // machine.
  std::mt19937 random(20261225);
  int recordedBefore = 0;
  for (int kill = 0; kill < Kills; ++kill) {
    int recorded[2];
    ASSERT_EQ(pipe(recorded), 0);
    // The database opened at the end of a round is closed before the next fork. That order
    // matters, as a SQLite connection must not be carried into a child process.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(recorded[0]);
      TImageEvolutionModel model;
      THistoryRecorder recorder(model, std::make_unique<THistoryDatabase>(FileName()));
      // The first child to get this far starts a session, and later ones continue it, so the
      // checks meet a file that grows from kill to kill.
      if (!recorder.ContinueLastSession()) model.Restart(GridImages);
      // The loop has no end, so the child never returns into gtest. It ends by the signal, or by
      // _exit, which runs no destructors.
      for (int generation = 0;; ++generation) {
        Press(model, generation);
        if (generation == 0 && write(recorded[1], "r", 1) != 1) _exit(3);
      }
    }
    // The parent must give up its own writing end. Otherwise the read below would wait forever for
    // a child that ended early, instead of returning 0.
    close(recorded[1]);
    const bool afterARecord = kill % 2 == 1;
    if (afterARecord) {
      char signal = 0;
      ASSERT_EQ(read(recorded[0], &signal, 1), 1) << "the child ended before its first record";
    }
    // In microseconds: 2 to 42 ms after the fork in even rounds, 0 to 40 ms after the first record
    // in odd ones.
    usleep(static_cast<useconds_t>((afterARecord ? 0 : 2000) + random() % 40000));
    ::kill(child, SIGKILL);
    int status = 0;
    // Waits until the child is really gone and its file locks with it, so that the opening below
    // meets no other holder.
    waitpid(child, &status, 0);
    // Open until the child is gone: its signal must not end it first.
    close(recorded[0]);
    THistoryDatabase database(FileName());
    ASSERT_EQ(database.OpenMessage(), "") << "after kill " << kill;
    ASSERT_EQ(database.IntegrityCheck(), "ok") << "after kill " << kill;
    // Empty if the child was killed before any grid was recorded, which the first rounds may well
    // do.
    if (const auto last = database.LastGeneration()) {
      EXPECT_NO_THROW(database.LoadGeneration(last->Id)) << "after kill " << kill;
      recordedBefore = last->Number;
    }
  }
  // At least one press must have been recorded, or the kills would have tested little more than
  // the opening.
  EXPECT_GT(recordedBefore, 1);
}

}  // namespace
