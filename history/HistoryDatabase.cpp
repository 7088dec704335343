#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <system_error>

#include "uDataFolder.h"
#include "uFileKind.h"
#include "uHistoryDatabase.h"
#include "uHistorySql.h"
#include "uNEATMisc.h"

using namespace history_sql;

namespace {

// How long a statement waits for another connection's lock before it is
// refused as busy.
constexpr int BusyWaitMilliseconds = 2000;

constexpr const char* Schema = R"(
CREATE TABLE schema(version INTEGER NOT NULL);
CREATE TABLE sessions(id INTEGER PRIMARY KEY, started TEXT NOT NULL);
CREATE TABLE genotypes(id INTEGER PRIMARY KEY, hash TEXT NOT NULL UNIQUE, genes BLOB NOT NULL,
  base TEXT, depth INTEGER NOT NULL DEFAULT 0);
CREATE TABLE generations(id INTEGER PRIMARY KEY, session INTEGER NOT NULL REFERENCES sessions(id),
  parent INTEGER REFERENCES generations(id), number INTEGER NOT NULL, recorded TEXT NOT NULL,
  options TEXT NOT NULL, state TEXT NOT NULL, bred_by TEXT, clicks INTEGER NOT NULL,
  bred_again INTEGER NOT NULL DEFAULT 0, grid_hash TEXT, bred_work INTEGER);
CREATE INDEX generations_of_session ON generations(session);
CREATE INDEX generations_of_parent ON generations(parent);
CREATE TABLE slots(generation INTEGER NOT NULL REFERENCES generations(id), slot INTEGER NOT NULL,
  genotype TEXT NOT NULL REFERENCES genotypes(hash), PRIMARY KEY(generation, slot)) WITHOUT ROWID;
)";

}  // namespace

bool EHistoryError::Busy() const {
  const int primary = FCode & 0xFF;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

namespace {

// SQLite finds the file no database of its kind, or damaged: the only
// errors that make a history one to move aside.
bool IsDamage(const EHistoryError& error) {
  const int primary = error.Code() & 0xFF;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// SQLite would block on a FIFO, read a device as pages of zeros and make
// -journal and -wal files beside it, and read a folder as an I/O error.
void RefuseWhatIsNoRegularFile(const std::string& fileName) {
  if (const std::string reason = NotRegularFileReason(fileName); !reason.empty())
    throw EHistoryError("The history " + fileName + " cannot be opened: " + reason +
                        "; it is left as it is.");
}

EHistoryError HeldElsewhere(const std::string& fileName, const std::string& plan) {
  return EHistoryError("another program holds the history " + fileName + " locked. " + plan,
                       SQLITE_BUSY);
}

constexpr const char* RecordingPlan =
    "The file is left as it is; Visaro tries again at its next start.";
constexpr const char* ReadingPlan = "Try again when that program is done with it.";

}  // namespace

THistoryDatabase::THistoryDatabase(const std::string& fileName) : FFileName(fileName) {
  RefuseWhatIsNoRegularFile(fileName);
  std::error_code ignored;
  const std::filesystem::path folder = std::filesystem::path(fileName).parent_path();
  if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
  try {
    OpenForRecording();
  } catch (const EHistoryError& error) {
    Close();
    // A lock is no damage: the file stays where it is, for the next start.
    if (error.Busy()) throw HeldElsewhere(FFileName, RecordingPlan);
    throw;
  } catch (...) {
    Close();
    throw;
  }
}

void THistoryDatabase::OpenForRecording() {
  OpenFile();
  std::string problem;
  SayingWhichFile([&] { problem = ProblemWithFile(); });
  if (!problem.empty()) {
    MoveAside(problem);
    OpenFile();
  }
  SayingWhichFile([&] {
    Execute(FDatabase, "PRAGMA journal_mode=WAL");
    // In WAL mode a crash of the program loses nothing committed; only a
    // power cut may lose the last generations, never the file.
    Execute(FDatabase, "PRAGMA synchronous=NORMAL");
    bool empty = false;
    {
      TStatement tables(FDatabase, "SELECT count(*) FROM sqlite_master WHERE name='schema'");
      tables.Step();
      empty = tables.Integer(0) == 0;
    }
    if (empty) CreateSchema();
    ReadSchemaVersion();
    if (FSchemaVersion < HistorySchemaVersion) Upgrade();
    CreateLeftOffTable();
  });
}

void THistoryDatabase::SayingWhichFile(const std::function<void()>& steps) const {
  try {
    steps();
  } catch (const EHistoryError& error) {
    if (error.Busy()) throw;
    throw EHistoryError("The history " + FFileName + " cannot be opened: " + error.what() +
                            "; it is left as it is.",
                        error.Code());
  }
}

THistoryDatabase::THistoryDatabase(const std::string& fileName, TReadOnly) : FFileName(fileName) {
  if (!std::filesystem::exists(fileName)) throw EHistoryError("There is no history " + fileName);
  RefuseWhatIsNoRegularFile(fileName);
  if (sqlite3_open_v2(fileName.c_str(), &FDatabase, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    const std::string message = FDatabase ? sqlite3_errmsg(FDatabase) : "out of memory";
    Close();
    throw EHistoryError("The history " + fileName + " cannot be opened: " + message);
  }
  sqlite3_busy_timeout(FDatabase, BusyWaitMilliseconds);
  try {
    std::string problem;
    SayingWhichFile([&] { problem = ProblemWithFile(); });
    if (!problem.empty())
      throw EHistoryError("The history " + fileName + " cannot be read, as " + problem);
    SayingWhichFile([&] { ReadSchemaVersion(); });
  } catch (const EHistoryError& error) {
    Close();
    if (error.Busy()) throw HeldElsewhere(FFileName, ReadingPlan);
    throw;
  }
}

// Relies on ProblemWithFile having run: it refuses a schema table whose version is missing, below
// 1 or too new.
void THistoryDatabase::ReadSchemaVersion() {
  TStatement version(FDatabase, "SELECT max(version) FROM schema");
  version.Step();
  FSchemaVersion = static_cast<int>(version.Integer(0));
}

void THistoryDatabase::Upgrade() {
  TTransaction transaction(FDatabase);
  if (FSchemaVersion < 2) StoreGenotypesAsDeltas();
  if (FSchemaVersion < 3) KeepGridsAsTheirPress();
  if (FSchemaVersion < 4) CountBreedingWork();
  TStatement version(FDatabase, "UPDATE schema SET version = ?");
  version.Bind(1, HistorySchemaVersion).Run();
  transaction.Commit();
  FSchemaVersion = HistorySchemaVersion;
}

// A file of the first version stored every genotype whole: it reads on as a
// file of deltas none of which has a base. Its table kept the genes in the
// key's order, which leaves pages half full; the new one appends them.
void THistoryDatabase::StoreGenotypesAsDeltas() {
  // The copy names just hash and genes, so base becomes NULL and depth 0, which GenesRaw and
  // StoreGenotype read as a genotype stored whole.
  Execute(FDatabase,
          "CREATE TABLE genotypes_with_bases(id INTEGER PRIMARY KEY, hash TEXT NOT NULL UNIQUE, "
          "  genes BLOB NOT NULL, base TEXT, depth INTEGER NOT NULL DEFAULT 0); "
          "INSERT INTO genotypes_with_bases(hash, genes) SELECT hash, genes FROM genotypes; "
          "DROP TABLE genotypes; "
          "ALTER TABLE genotypes_with_bases RENAME TO genotypes;");
}

// Every grid of an earlier file has its genes stored.
void THistoryDatabase::KeepGridsAsTheirPress() {
  if (!GenerationsHaveColumn("bred_again"))
    Execute(FDatabase,
            "ALTER TABLE generations ADD COLUMN bred_again INTEGER NOT NULL DEFAULT 0; "
            "ALTER TABLE generations ADD COLUMN grid_hash TEXT;");
  Execute(FDatabase, "CREATE INDEX IF NOT EXISTS generations_of_parent ON generations(parent)");
}

// The grids of an earlier file were kept as their press by their number in a
// row alone: their breeding work is unknown (NULL), and a grid bred from one
// of them stores its genes.
void THistoryDatabase::CountBreedingWork() {
  if (!GenerationsHaveColumn("bred_work"))
    Execute(FDatabase, "ALTER TABLE generations ADD COLUMN bred_work INTEGER");
}

// An upgrade adds only the columns a file lacks.
bool THistoryDatabase::GenerationsHaveColumn(const char* column) const {
  TStatement columns(FDatabase,
                     "SELECT count(*) FROM pragma_table_info('generations') WHERE name = ?");
  columns.Bind(1, std::string(column));
  columns.Step();
  return columns.Integer(0) > 0;
}

THistoryDatabase::~THistoryDatabase() {
  Close();
}

std::string DefaultHistoryFile() {
  const std::string folder = ProgramDataFolder();
  return ((folder.empty() ? std::filesystem::path("./Visaro") : std::filesystem::path(folder)) /
          "history.sqlite")
      .string();
}

void THistoryDatabase::OpenFile() {
  if (sqlite3_open_v2(FFileName.c_str(), &FDatabase, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                      nullptr) != SQLITE_OK) {
    const std::string message = FDatabase ? sqlite3_errmsg(FDatabase) : "out of memory";
    Close();
    throw EHistoryError("The history " + FFileName + " cannot be opened: " + message);
  }
  sqlite3_busy_timeout(FDatabase, BusyWaitMilliseconds);
}

// May be called again on a closed history, as happens when OpenFile fails after MoveAside.
void THistoryDatabase::Close() {
  if (FDatabase) sqlite3_close_v2(FDatabase);
  FDatabase = nullptr;
}

std::string THistoryDatabase::ProblemWithFile() {
  try {
    {
      // The full check, not the quick one: a genotype row missing from the
      // index of hashes passes the quick check, and recording on would
      // store it again under the same hash.
      TStatement check(FDatabase, "PRAGMA integrity_check");
      if (check.Step() && check.Text(0) != "ok") return "it is damaged";
    }
    TStatement tables(FDatabase, "SELECT count(*), sum(name='schema') FROM sqlite_master");
    tables.Step();
    if (tables.Integer(0) == 0) return "";
    if (tables.Integer(1) == 0) return "it is not a history of this program";
    TStatement version(FDatabase, "SELECT max(version) FROM schema");
    if (!version.Step() || version.IsNull(0)) return "it is not a history of this program";
    if (version.Integer(0) > HistorySchemaVersion) return "a newer version of the program wrote it";
    if (version.Integer(0) < 1) return "it is not a history of this program";
    return "";
  } catch (const EHistoryError& error) {
    // Busy, locked, unreadable: the file may be sound; it stays where it is.
    if (!IsDamage(error)) throw;
    return std::string("it is not a database (") + error.what() + ")";
  }
}

// Tables and version go in together: a file left with a schema table but no version would be
// refused at the next opening as no history.
void THistoryDatabase::CreateSchema() {
  TTransaction transaction(FDatabase);
  Execute(FDatabase, Schema);
  TStatement version(FDatabase, "INSERT INTO schema(version) VALUES (?)");
  version.Bind(1, HistorySchemaVersion).Run();
  transaction.Commit();
}

void THistoryDatabase::MoveAside(const std::string& problem) {
  Close();
  const std::string stem = FFileName + ".damaged-" + UtcNow("%Y%m%d-%H%M%S");
  std::string aside = stem;
  for (int n = 2; std::filesystem::exists(aside) || std::filesystem::exists(aside + "-wal"); ++n)
    aside = stem + "-" + std::to_string(n);
  std::error_code error;
  std::filesystem::rename(FFileName, aside, error);
  if (error)
    throw EHistoryError("The history " + FFileName + " cannot be read, as " + problem +
                        ", and cannot be moved aside: " + error.message());
  // A log beside the file belongs to it.
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    std::error_code ignored;
    if (std::filesystem::exists(FFileName + suffix))
      std::filesystem::rename(FFileName + suffix, aside + suffix, ignored);
  }
  FMovedAsideTo = aside;
  FOpenMessage = "The history " + FFileName + " could not be read, as " + problem +
                 "; it was moved to " + aside + " and a new history begins.";
}

std::int64_t THistoryDatabase::StartSession() {
  TStatement insert(FDatabase, "INSERT INTO sessions(started) VALUES (?)");
  insert.Bind(1, UtcNow("%Y-%m-%d %H:%M:%S")).Run();
  // The id column is an INTEGER PRIMARY KEY, which SQLite makes the rowid, so this is the new
  // session's id.
  return sqlite3_last_insert_rowid(FDatabase);
}

std::vector<THistorySession> THistoryDatabase::Sessions() const {
  // If generation 5 has the children 6, 9 and 12, then 9 and 12 are branches. Each counts for the
  // session that recorded it, even when the first child belongs to another session.
  TStatement query(
      FDatabase,
      "SELECT s.id, s.started, "
      "  (SELECT count(*) FROM generations g WHERE g.session = s.id), "
      // A branch is any child but the first of its parent.
      "  (SELECT count(*) FROM generations c WHERE c.session = s.id AND c.parent IS NOT NULL AND "
      "     c.id > (SELECT min(d.id) FROM generations d WHERE d.parent = c.parent)), "
      "  (SELECT id FROM generations g WHERE g.session = s.id ORDER BY id DESC LIMIT 1), "
      "  (SELECT number FROM generations g WHERE g.session = s.id ORDER BY id DESC LIMIT 1) "
      "FROM sessions s ORDER BY s.id");
  std::vector<THistorySession> sessions;
  while (query.Step()) {
    THistorySession session;
    session.Id = query.Integer(0);
    session.Started = query.Text(1);
    session.Generations = static_cast<int>(query.Integer(2));
    session.Branches = static_cast<int>(query.Integer(3));
    session.LastGenerationId = query.Integer(4);
    session.LastGenerationNumber = static_cast<int>(query.Integer(5));
    sessions.push_back(session);
  }
  return sessions;
}

// A parent of 0 stands for none. An unknown session gives an empty list.
std::vector<THistoryGeneration> THistoryDatabase::Generations(std::int64_t session) const {
  TStatement query(
      FDatabase,
      "SELECT id, session, parent, number, clicks, recorded FROM generations WHERE session = ? "
      "ORDER BY id");
  query.Bind(1, session);
  std::vector<THistoryGeneration> generations;
  while (query.Step())
    generations.push_back(
        {query.Integer(0), query.Integer(1), query.IsNull(2) ? 0 : query.Integer(2),
         static_cast<int>(query.Integer(3)), static_cast<int>(query.Integer(4)), query.Text(5)});
  return generations;
}

std::optional<THistoryGeneration> THistoryDatabase::LastGeneration() const {
  TStatement query(FDatabase,
                   "SELECT id, session, parent, number, clicks, recorded FROM generations ORDER BY "
                   "id DESC LIMIT 1");
  if (!query.Step()) return std::nullopt;
  return THistoryGeneration{query.Integer(0),
                            query.Integer(1),
                            query.IsNull(2) ? 0 : query.Integer(2),
                            static_cast<int>(query.Integer(3)),
                            static_cast<int>(query.Integer(4)),
                            query.Text(5)};
}

void THistoryDatabase::LimitPages(int pages) {
  Execute(FDatabase, ("PRAGMA max_page_count=" + std::to_string(pages)).c_str());
}

// Gives "ok" for a sound file, else the problems, one on each line.
std::string THistoryDatabase::IntegrityCheck() const {
  TStatement query(FDatabase, "PRAGMA integrity_check");
  std::string result;
  while (query.Step()) {
    if (!result.empty()) result += '\n';
    result += query.Text(0);
  }
  return result;
}

std::vector<THistoryTreeRow> THistoryDatabase::TreeRows() const {
  // The left join keeps a generation whose session row is missing. Ordering by id puts a parent
  // before the children recorded after it.
  TStatement query(FDatabase,
                   "SELECT g.id, g.session, g.parent, g.number, g.state, g.bred_by, s.started "
                   "FROM generations g LEFT JOIN sessions s ON s.id = g.session ORDER BY g.id");
  std::vector<THistoryTreeRow> rows;
  while (query.Step()) {
    THistoryTreeRow row;
    row.Id = query.Integer(0);
    row.Session = query.Integer(1);
    row.Parent = query.IsNull(2) ? 0 : query.Integer(2);
    row.Number = static_cast<int>(query.Integer(3));
    row.State = query.Text(4);
    if (!query.IsNull(5)) row.BredBy = query.Text(5);
    row.SessionStarted = query.Text(6);
    rows.push_back(std::move(row));
  }
  return rows;
}
