#include <sqlite3.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "uHistoryDatabase.h"
#include "uNEATMisc.h"

namespace {

// One prepared statement, finalized when it goes.
class TStatement {
 public:
  TStatement(sqlite3* database, const char* sql) : FDatabase(database) {
    if (sqlite3_prepare_v2(database, sql, -1, &FStatement, nullptr) != SQLITE_OK) Fail();
  }
  ~TStatement() { sqlite3_finalize(FStatement); }
  TStatement(const TStatement&) = delete;
  TStatement& operator=(const TStatement&) = delete;

  TStatement& Bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(FStatement, index, value) != SQLITE_OK) Fail();
    return *this;
  }
  TStatement& Bind(int index, const std::string& text) {
    if (sqlite3_bind_text(FStatement, index, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT) != SQLITE_OK)
      Fail();
    return *this;
  }
  TStatement& BindBlob(int index, const std::string& bytes) {
    if (sqlite3_bind_blob(FStatement, index, bytes.data(), static_cast<int>(bytes.size()),
                          SQLITE_TRANSIENT) != SQLITE_OK)
      Fail();
    return *this;
  }
  TStatement& BindNull(int index) {
    if (sqlite3_bind_null(FStatement, index) != SQLITE_OK) Fail();
    return *this;
  }
  // True while there is a row.
  bool Step() {
    const int result = sqlite3_step(FStatement);
    if (result == SQLITE_ROW) return true;
    if (result != SQLITE_DONE) Fail();
    return false;
  }
  void Run() {
    Step();
    sqlite3_reset(FStatement);
  }
  std::int64_t Integer(int column) const { return sqlite3_column_int64(FStatement, column); }
  std::string Text(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(FStatement, column));
    return text ? std::string(text,
                              static_cast<std::size_t>(sqlite3_column_bytes(FStatement, column)))
                : std::string();
  }
  std::string Blob(int column) const {
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(FStatement, column));
    return bytes ? std::string(bytes,
                               static_cast<std::size_t>(sqlite3_column_bytes(FStatement, column)))
                 : std::string();
  }
  bool IsNull(int column) const { return sqlite3_column_type(FStatement, column) == SQLITE_NULL; }

 private:
  [[noreturn]] void Fail() const { throw EHistoryError(sqlite3_errmsg(FDatabase)); }
  sqlite3* FDatabase;
  sqlite3_stmt* FStatement = nullptr;
};

void Execute(sqlite3* database, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(database, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string message = error ? error : sqlite3_errmsg(database);
    sqlite3_free(error);
    throw EHistoryError(message);
  }
}

// Commits when Commit is called, rolls back otherwise.
class TTransaction {
 public:
  explicit TTransaction(sqlite3* database) : FDatabase(database) {
    Execute(database, "BEGIN IMMEDIATE");
  }
  ~TTransaction() {
    if (!FCommitted) sqlite3_exec(FDatabase, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  TTransaction(const TTransaction&) = delete;
  TTransaction& operator=(const TTransaction&) = delete;
  void Commit() {
    Execute(FDatabase, "COMMIT");
    FCommitted = true;
  }

 private:
  sqlite3* FDatabase;
  bool FCommitted = false;
};

std::string UtcNow(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, format, &utc);
  return text;
}

// FNV-1a: the genes' packed bytes name them.
std::string ContentHash(const std::string& bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
  char text[24];
  std::snprintf(text, sizeof text, "%016" PRIx64, hash);
  return text;
}

constexpr const char* Schema = R"(
CREATE TABLE schema(version INTEGER NOT NULL);
CREATE TABLE sessions(id INTEGER PRIMARY KEY, started TEXT NOT NULL);
CREATE TABLE genotypes(id INTEGER PRIMARY KEY, hash TEXT NOT NULL UNIQUE, genes BLOB NOT NULL,
  base TEXT, depth INTEGER NOT NULL DEFAULT 0);
CREATE TABLE generations(id INTEGER PRIMARY KEY, session INTEGER NOT NULL REFERENCES sessions(id),
  parent INTEGER REFERENCES generations(id), number INTEGER NOT NULL, recorded TEXT NOT NULL,
  options TEXT NOT NULL, state TEXT NOT NULL, bred_by TEXT, clicks INTEGER NOT NULL);
CREATE INDEX generations_of_session ON generations(session);
CREATE TABLE slots(generation INTEGER NOT NULL REFERENCES generations(id), slot INTEGER NOT NULL,
  genotype TEXT NOT NULL REFERENCES genotypes(hash), PRIMARY KEY(generation, slot)) WITHOUT ROWID;
)";
std::vector<int> InnovationsOf(const TGenotype& genotype) {
  std::vector<int> innovations;
  for (const TConnect* connect : genotype.ConnectList) innovations.push_back(connect->InnovationID);
  std::sort(innovations.begin(), innovations.end());
  return innovations;
}

std::size_t SharedCount(const std::vector<int>& a, const std::vector<int>& b) {
  std::size_t shared = 0;
  for (auto i = a.begin(), j = b.begin(); i != a.end() && j != b.end();) {
    if (*i < *j)
      ++i;
    else if (*j < *i)
      ++j;
    else
      ++shared, ++i, ++j;
  }
  return shared;
}
}  // namespace

THistoryDatabase::THistoryDatabase(const std::string& fileName) : FFileName(fileName) {
  std::error_code ignored;
  const std::filesystem::path folder = std::filesystem::path(fileName).parent_path();
  if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
  OpenFile();
  const std::string problem = ProblemWithFile();
  if (!problem.empty()) {
    MoveAside(problem);
    OpenFile();
  }
  try {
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
  } catch (...) {
    Close();
    throw;
  }
}

THistoryDatabase::THistoryDatabase(const std::string& fileName, TReadOnly) : FFileName(fileName) {
  if (!std::filesystem::exists(fileName)) throw EHistoryError("There is no history " + fileName);
  if (sqlite3_open_v2(fileName.c_str(), &FDatabase, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    const std::string message = FDatabase ? sqlite3_errmsg(FDatabase) : "out of memory";
    Close();
    throw EHistoryError("The history " + fileName + " cannot be opened: " + message);
  }
  const std::string problem = ProblemWithFile();
  if (!problem.empty()) {
    Close();
    throw EHistoryError("The history " + fileName + " cannot be read, as " + problem);
  }
  try {
    ReadSchemaVersion();
  } catch (...) {
    Close();
    throw;
  }
}

void THistoryDatabase::ReadSchemaVersion() {
  TStatement version(FDatabase, "SELECT max(version) FROM schema");
  version.Step();
  FSchemaVersion = static_cast<int>(version.Integer(0));
}

// A file of the first version stored every genotype whole: it reads on as a
// file of deltas none of which has a base. Its table kept the genes in the
// key's order, which leaves pages half full; the new one appends them.
void THistoryDatabase::Upgrade() {
  TTransaction transaction(FDatabase);
  Execute(FDatabase,
          "CREATE TABLE genotypes_with_bases(id INTEGER PRIMARY KEY, hash TEXT NOT NULL UNIQUE, "
          "  genes BLOB NOT NULL, base TEXT, depth INTEGER NOT NULL DEFAULT 0); "
          "INSERT INTO genotypes_with_bases(hash, genes) SELECT hash, genes FROM genotypes; "
          "DROP TABLE genotypes; "
          "ALTER TABLE genotypes_with_bases RENAME TO genotypes;");
  TStatement version(FDatabase, "UPDATE schema SET version = ?");
  version.Bind(1, HistorySchemaVersion).Run();
  transaction.Commit();
  FSchemaVersion = HistorySchemaVersion;
}

THistoryDatabase::~THistoryDatabase() {
  Close();
}

std::string DefaultHistoryFile() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  std::filesystem::path base = ".";
  if (dataHome && *dataHome)
    base = dataHome;
  else if (home && *home)
    base = std::filesystem::path(home) / ".local/share";
  return (base / "Visaro" / "history.sqlite").string();
}

void THistoryDatabase::OpenFile() {
  if (sqlite3_open_v2(FFileName.c_str(), &FDatabase, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                      nullptr) != SQLITE_OK) {
    const std::string message = FDatabase ? sqlite3_errmsg(FDatabase) : "out of memory";
    Close();
    throw EHistoryError("The history " + FFileName + " cannot be opened: " + message);
  }
  sqlite3_busy_timeout(FDatabase, 2000);
}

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
    return std::string("it is not a database (") + error.what() + ")";
  }
}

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
  for (const char* suffix : {"-wal", "-shm"}) {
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
  return sqlite3_last_insert_rowid(FDatabase);
}

std::string THistoryDatabase::GenesRaw(const std::string& hash,
                                       std::map<std::string, std::string>& bases,
                                       int budget) const {
  if (const auto known = bases.find(hash); known != bases.end()) return known->second;
  if (budget < 0) throw EConvertError("A genotype of the history is a delta of a delta too often");
  TStatement query(FDatabase, FSchemaVersion >= 2
                                  ? "SELECT genes, base FROM genotypes WHERE hash = ?"
                                  : "SELECT genes, NULL FROM genotypes WHERE hash = ?");
  query.Bind(1, hash);
  if (!query.Step()) throw EConvertError("The history lacks the genotype " + hash);
  const std::string reference =
      query.IsNull(1) ? std::string() : GenesRaw(query.Text(1), bases, budget - 1);
  std::string raw = TPackedGenotypes::FromBytes(1, query.Blob(0)).Uncompressed(reference);
  bases.emplace(hash, raw);
  return raw;
}

std::map<std::string, THistoryDatabase::TStoredGenes> THistoryDatabase::GenesOfGeneration(
    std::int64_t generation) {
  if (generation == 0) return {};
  if (generation == FRecentGeneration) return FRecentGenes;
  std::map<std::string, TStoredGenes> genes;
  // A reference that does not read is no reference: the grid is stored whole.
  try {
    TStatement slots(FDatabase,
                     "SELECT g.hash, g.depth FROM slots s JOIN genotypes g ON g.hash = s.genotype "
                     "WHERE s.generation = ?");
    slots.Bind(1, generation);
    std::map<std::string, std::string> bases;
    while (slots.Step()) {
      TStoredGenes stored;
      stored.Raw = GenesRaw(slots.Text(0), bases, HistoryMaxDeltaDepth);
      stored.Depth = static_cast<int>(slots.Integer(1));
      const auto genotypes =
          TPackedGenotypes::FromRaw(1, stored.Raw, std::string()).Unpack(nullptr);
      stored.Innovations = InnovationsOf(*genotypes.front());
      genes.emplace(slots.Text(0), std::move(stored));
    }
  } catch (const EConvertError&) {
    return {};
  }
  return genes;
}

std::string THistoryDatabase::StoreGenotype(const TGenotype& genotype,
                                            const std::map<std::string, TStoredGenes>& references,
                                            std::map<std::string, TStoredGenes>& stored) {
  TStoredGenes genes;
  genes.Raw = TPackedGenotypes::Raw({&genotype});
  const std::string hash = ContentHash(genes.Raw);
  if (stored.count(hash)) return hash;
  genes.Innovations = InnovationsOf(genotype);
  TStatement existing(FDatabase, "SELECT depth FROM genotypes WHERE hash = ?");
  existing.Bind(1, hash);
  if (existing.Step()) {
    genes.Depth = static_cast<int>(existing.Integer(0));
  } else {
    // The reference sharing most genes; its delta chain must stay short.
    const std::pair<const std::string, TStoredGenes>* best = nullptr;
    std::size_t bestShared = 0;
    for (const auto& reference : references) {
      const std::size_t shared = SharedCount(genes.Innovations, reference.second.Innovations);
      if (reference.second.Depth < HistoryMaxDeltaDepth && shared > bestShared) {
        best = &reference;
        bestShared = shared;
      }
    }
    TStatement insert(FDatabase,
                      "INSERT INTO genotypes(hash, genes, base, depth) VALUES (?, ?, ?, ?)");
    insert.Bind(1, hash);
    if (best) {
      genes.Depth = best->second.Depth + 1;
      insert.BindBlob(2, TPackedGenotypes::FromRaw(1, genes.Raw, best->second.Raw).Bytes())
          .Bind(3, best->first);
    } else {
      insert.BindBlob(2, TPackedGenotypes::FromRaw(1, genes.Raw, std::string()).Bytes())
          .BindNull(3);
    }
    insert.Bind(4, genes.Depth).Run();
  }
  stored.emplace(hash, std::move(genes));
  return hash;
}

void THistoryDatabase::StoreSlots(std::int64_t generation, std::int64_t parent,
                                  const TRecordedGeneration& grid) {
  const std::map<std::string, TStoredGenes> references = GenesOfGeneration(parent);
  TStatement clear(FDatabase, "DELETE FROM slots WHERE generation = ?");
  clear.Bind(1, generation).Run();
  TStatement insert(FDatabase, "INSERT INTO slots(generation, slot, genotype) VALUES (?, ?, ?)");
  std::map<std::string, TStoredGenes> stored;
  int slot = 0;
  for (const auto& genotype : grid.Genotypes.Unpack(nullptr)) {
    insert.Bind(1, generation).Bind(2, slot++).Bind(3, StoreGenotype(*genotype, references, stored))
        .Run();
  }
  FRecentGenes = std::move(stored);
  FRecentGeneration = generation;
}

std::int64_t THistoryDatabase::AddGeneration(std::int64_t session, std::int64_t parent,
                                             const TRecordedGeneration& grid) {
  TTransaction transaction(FDatabase);
  TStatement insert(
      FDatabase,
      "INSERT INTO generations(session, parent, number, recorded, options, state, bred_by, clicks) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
  insert.Bind(1, session);
  if (parent == 0)
    insert.BindNull(2);
  else
    insert.Bind(2, parent);
  insert.Bind(3, grid.GenerationNumber).Bind(4, UtcNow("%Y-%m-%d %H:%M:%S"));
  insert.Bind(5, RenderOptionsText(grid.RenderOptions)).Bind(6, GenerationPressText(grid.State));
  if (grid.BredBy)
    insert.Bind(7, GenerationPressText(*grid.BredBy));
  else
    insert.BindNull(7);
  insert.Bind(8, grid.State.TotalClicks()).Run();
  const std::int64_t generation = sqlite3_last_insert_rowid(FDatabase);
  try {
    StoreSlots(generation, parent, grid);
    transaction.Commit();
  } catch (...) {
    // What was kept of the rolled-back generation is no reference.
    FRecentGeneration = 0;
    throw;
  }
  return generation;
}

void THistoryDatabase::UpdateGeneration(std::int64_t generation, const TRecordedGeneration& grid) {
  TTransaction transaction(FDatabase);
  TStatement update(FDatabase, "UPDATE generations SET state = ?, clicks = ? WHERE id = ?");
  update.Bind(1, GenerationPressText(grid.State))
      .Bind(2, grid.State.TotalClicks())
      .Bind(3, generation)
      .Run();
  TStatement parent(FDatabase, "SELECT parent FROM generations WHERE id = ?");
  parent.Bind(1, generation);
  const std::int64_t parentId = parent.Step() && !parent.IsNull(0) ? parent.Integer(0) : 0;
  try {
    StoreSlots(generation, parentId, grid);
    transaction.Commit();
  } catch (...) {
    FRecentGeneration = 0;
    throw;
  }
}

std::vector<THistorySession> THistoryDatabase::Sessions() const {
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

TRecordedGeneration THistoryDatabase::LoadGeneration(std::int64_t generation) const {
  TStatement query(FDatabase,
                   "SELECT number, options, state, bred_by FROM generations WHERE id = ?");
  query.Bind(1, generation);
  if (!query.Step())
    throw EListError("There is no generation " + std::to_string(generation) + " in the history");
  TRecordedGeneration grid;
  grid.GenerationNumber = static_cast<int>(query.Integer(0));
  grid.RenderOptions = RenderOptionsFromText(query.Text(1));
  grid.State = GenerationPressFromText(query.Text(2));
  if (!query.IsNull(3)) grid.BredBy = GenerationPressFromText(query.Text(3));
  TStatement slots(FDatabase,
                   "SELECT genotype FROM slots WHERE generation = ? ORDER BY slot");
  slots.Bind(1, generation);
  std::vector<std::unique_ptr<TGenotype>> genotypes;
  std::map<std::string, std::string> bases;
  while (slots.Step()) {
    const std::string raw = GenesRaw(slots.Text(0), bases, HistoryMaxDeltaDepth);
    for (auto& genotype : TPackedGenotypes::FromRaw(1, raw, std::string()).Unpack(nullptr))
      genotypes.push_back(std::move(genotype));
  }
  std::vector<const TGenotype*> grid_genotypes;
  for (const auto& genotype : genotypes) grid_genotypes.push_back(genotype.get());
  grid.Genotypes = TPackedGenotypes::Pack(grid_genotypes);
  if (grid.State.Clicks.size() != genotypes.size())
    throw EConvertError("Generation " + std::to_string(generation) +
                        " has clicks for another number of images");
  return grid;
}

void THistoryDatabase::LimitPages(int pages) {
  Execute(FDatabase, ("PRAGMA max_page_count=" + std::to_string(pages)).c_str());
}

int THistoryDatabase::GenotypeCount() const {
  TStatement query(FDatabase, "SELECT count(*) FROM genotypes");
  query.Step();
  return static_cast<int>(query.Integer(0));
}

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
