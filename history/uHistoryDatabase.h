// The history of generations kept on disk, so that a session resumes where it
// was left and every earlier one can be reached: one SQLite file in WAL mode,
// one transaction per recorded generation, each distinct genotype stored once.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include "uGenerationHistory.h"

struct sqlite3;
class TImageEvolutionModel;
enum class TShownChange;

// The file could not be read or written; the message says what and where.
// Code() is SQLite's (extended) result code, 0 when SQLite gave none.
class EHistoryError : public std::runtime_error {
 public:
  explicit EHistoryError(const std::string& message, int code = 0)
      : std::runtime_error(message), FCode(code) {}
  int Code() const { return FCode; }
  // Another connection holds the file locked (SQLITE_BUSY, SQLITE_LOCKED).
  bool Busy() const;

 private:
  int FCode;
};

// 2: a genotype may be stored as a delta against an earlier one (its base).
// 3: a grid may be kept as the press that bred it from its parent.
// 4: a run of grids kept as their press is bounded by the breeding work
//    reading them takes (bred_work), not only by their number.
inline constexpr int HistorySchemaVersion = 4;
// How many deltas may stand between a genotype and one stored whole: the
// bound on what reading one genotype costs.
inline constexpr int HistoryMaxDeltaDepth = 32;
// How many bytes reading one genotype may inflate before this version
// stores a genotype whole rather than as a delta: a chain of deltas costs
// about its length times the genotype's size, so large networks have short
// chains. A whole genotype is one of the dozen of a grid, all deltas of one
// base, so this costs the file little.
inline constexpr std::size_t HistoryDeltaChainBytes = 256 << 10;
// How many grids kept as their press may follow one another in a file: the
// bound on the breedings that reading one grid costs.
inline constexpr int HistoryMaxBredAgain = 32;
// How many this version lets follow one another before it stores a grid's
// genes again: more makes the file smaller and the reading of a grid slower.
inline constexpr int HistoryBredAgainRun = 16;
// How much breeding work reading a grid kept as its press may take before
// this version stores a grid's genes again: the bytes of the genotypes
// (packed, before compression) of every grid bred from on the way, from the
// grid whose genes are stored. Breeding again costs about as much as the
// grids it breeds from are large, so large networks store their genes more
// often than small ones, and no grid takes much longer to read than another.
inline constexpr std::int64_t HistoryBredAgainWork = 4'000'000;

struct THistorySession {
  std::int64_t Id = 0;
  std::string Started;
  int Generations = 0;
  // Generations bred from a grid that already had one.
  int Branches = 0;
  std::int64_t LastGenerationId = 0;
  int LastGenerationNumber = 0;
};

struct THistoryGeneration {
  std::int64_t Id = 0;
  std::int64_t Session = 0;
  // 0 for the grid a restart made.
  std::int64_t Parent = 0;
  int Number = 0;
  int Clicks = 0;
  std::string Recorded;
};

// Where the user left off, as recorded at every change: the generation shown
// and the press it was shown with (its clicks, locks, strength and engine
// state, as text), with the newest generation of the file at that moment.
struct THistoryLeftOff {
  std::int64_t Generation = 0;
  std::string State;
  std::int64_t Newest = 0;
};

// One generation as the tree of every session needs it, without its
// genotypes: the texts of its state and of the press that bred it.
struct THistoryTreeRow {
  std::int64_t Id = 0;
  std::int64_t Session = 0;
  // 0 for the grid a restart made.
  std::int64_t Parent = 0;
  int Number = 0;
  std::string State;
  std::optional<std::string> BredBy;
  // When the generation's session began, as the file keeps it (UTC).
  std::string SessionStarted;
};

// The state of a grid as text and back: clicks, locks, mutation strength,
// settings and engine state. A text that does not parse is an EConvertError.
std::string GenerationPressText(const TGenerationPress& press);
TGenerationPress GenerationPressFromText(const std::string& text);
std::string RenderOptionsText(const TRenderOptions& options);
TRenderOptions RenderOptionsFromText(const std::string& text);

// Where the program keeps its history when nothing else is asked for: the
// data folder ($XDG_DATA_HOME, else ~/.local/share) under "Visaro".
std::string DefaultHistoryFile();

class THistoryDatabase {
 public:
  // For a reader that must not change the file: it is opened read-only, and
  // a damaged or foreign file, or one that is no regular file or that
  // another program holds locked, is an EHistoryError that says what is
  // wrong.
  struct TReadOnly {};
  THistoryDatabase(const std::string& fileName, TReadOnly);

  // Opens FileName, or creates it with its folder. A damaged or foreign file
  // (one SQLite finds corrupt or not a database, failing its check, or of a
  // newer schema) is moved aside under a dated name that never replaces
  // another file, and a new history starts; OpenMessage then says so in one
  // sentence. EHistoryError, the file left as it is, when no history can be
  // opened at all: a read-only folder, a name that is no regular file (a
  // FIFO, a device, a folder), or a file another program holds locked
  // (Busy()).
  explicit THistoryDatabase(const std::string& fileName);
  ~THistoryDatabase();
  THistoryDatabase(const THistoryDatabase&) = delete;
  THistoryDatabase& operator=(const THistoryDatabase&) = delete;

  const std::string& FileName() const { return FFileName; }
  const std::string& OpenMessage() const { return FOpenMessage; }
  // Where a damaged file went; empty when none was.
  const std::string& MovedAsideTo() const { return FMovedAsideTo; }

  std::int64_t StartSession();
  // One transaction each; EHistoryError when the file refuses it (a full
  // disk), and nothing of it is kept.
  std::int64_t AddGeneration(std::int64_t session, std::int64_t parent,
                             const TRecordedGeneration& grid);
  void UpdateGeneration(std::int64_t generation, const TRecordedGeneration& grid);

  // Where the user left off, kept in a table of one row beside the
  // generations; a file without it gains it when opened for writing.
  void RecordLeftOff(std::int64_t generation, const TGenerationPress& press);
  // Says that the row still stands after a generation was added, which an
  // older version of the program would not say.
  void KeepLeftOffCurrent();
  // None when nothing was recorded there (a file of an earlier version).
  std::optional<THistoryLeftOff> RecordedLeftOff() const;

  std::vector<THistorySession> Sessions() const;
  std::vector<THistoryGeneration> Generations(std::int64_t session) const;
  // The newest recorded generation, if any.
  std::optional<THistoryGeneration> LastGeneration() const;
  // EListError for an unknown generation, EConvertError for one whose
  // genotypes or state do not read.
  TRecordedGeneration LoadGeneration(std::int64_t generation) const;
  // Keeps a grid as its press for at most Limit grids in a row (0 stores the
  // genes of every grid), and for at most Work of breeding work (see
  // HistoryBredAgainWork); for measuring what each way costs.
  void SetBredAgainLimit(int limit);
  void SetBredAgainWork(std::int64_t work);
  // Stores a genotype whole where reading it as a delta would inflate more
  // than Bytes (see HistoryDeltaChainBytes); for measuring.
  void SetDeltaChainBytes(std::size_t bytes) { FDeltaChainBytes = bytes; }
  // Every generation of every session in the order they were recorded,
  // every parent before its children.
  std::vector<THistoryTreeRow> TreeRows() const;
  // Caps the file at Pages pages of its page size, as a full disk would.
  void LimitPages(int pages);
  // Distinct genotypes stored.
  int GenotypeCount() const;
  // "ok" for a sound file.
  std::string IntegrityCheck() const;

 private:
  std::string FFileName;
  std::string FOpenMessage;
  std::string FMovedAsideTo;
  sqlite3* FDatabase = nullptr;
  int FSchemaVersion = HistorySchemaVersion;
  // The genes of the generation stored last, by hash: the references the
  // next generation is stored against.
  struct TStoredGenes {
    std::string Raw;
    int Depth = 0;
    std::vector<int> Innovations;
  };
  std::map<std::string, TStoredGenes> FRecentGenes;
  std::int64_t FRecentGeneration = 0;
  int FBredAgainLimit = HistoryBredAgainRun;
  std::int64_t FBredAgainWork = HistoryBredAgainWork;
  std::size_t FDeltaChainBytes = HistoryDeltaChainBytes;
  // The genes of the grids read or recorded last, by generation: the path
  // from a grid whose genes are stored to the grids bred from it.
  mutable std::map<std::int64_t, TPackedGenotypes> FGridsAtHand;
  mutable std::deque<std::int64_t> FGridsAtHandOrder;

  void OpenFile();
  void Close();
  // Empty when the file is a history this version reads; else what is wrong.
  std::string ProblemWithFile();
  void CreateSchema();
  void MoveAside(const std::string& problem);
  // The open and the first reads and writes of the recording constructor.
  void OpenForRecording();
  // Runs Steps; an error of SQLite's other than a lock (which the caller
  // explains) is given the file's name.
  void SayingWhichFile(const std::function<void()>& steps) const;
  void ReadSchemaVersion();
  void Upgrade();
  void StoreGenotypesAsDeltas();
  void KeepGridsAsTheirPress();
  void CountBreedingWork();
  bool GenerationsHaveColumn(const char* column) const;
  // Older files lack the table: it is made in place, and older versions of
  // the program leave it alone.
  void CreateLeftOffTable();
  // The uncompressed genes under Hash; Bases caches what was read on the way.
  std::string GenesRaw(const std::string& hash, std::map<std::string, std::string>& bases,
                       int budget) const;
  std::map<std::string, TStoredGenes> GenesOfGeneration(std::int64_t generation);
  // Of References, the one Genes share most genes with whose chain of
  // deltas may grow by one; none when there is none.
  const std::pair<const std::string, TStoredGenes>* MostAlike(
      const TStoredGenes& genes, const std::map<std::string, TStoredGenes>& references) const;
  std::string StoreGenotype(const TGenotype& genotype,
                            const std::map<std::string, TStoredGenes>& references,
                            std::map<std::string, TStoredGenes>& stored);
  // The genes of Grid, stored as deltas of the genotypes of Reference.
  void StoreSlots(std::int64_t generation, std::int64_t reference, const TRecordedGeneration& grid);
  int BredAgainOf(std::int64_t generation) const;
  // Where a grid stands in a run of grids kept as their press: how many it
  // ends (0 for a grid whose genes are stored), and the breeding work its
  // reading takes; no work when it is unknown (a grid of an earlier file).
  struct TRun {
    int Length = 0;
    std::optional<std::int64_t> Work = 0;
  };
  TRun RunOf(std::int64_t generation) const;
  // The nearest generation, Generation itself or an ancestor, whose genes are
  // stored; 0 when there is none.
  std::int64_t StoredAncestor(std::int64_t generation) const;
  // The run Grid would end, bred from Parent; of length 0 when its genes
  // must be stored.
  TRun RunEndedBy(std::int64_t parent, const TRecordedGeneration& grid) const;
  // A generation's row as ReadGrid needs it; its genes come later.
  struct TGridRow {
    std::int64_t Id = 0;
    std::int64_t Parent = 0;
    bool BredAgain = false;
    std::string Hash;
    TRecordedGeneration Grid;
  };
  TGridRow GridRow(std::int64_t generation) const;
  // Budget: the breedings the grid may take to read.
  TRecordedGeneration ReadGrid(std::int64_t generation, int budget) const;
  // Line: grids from one with its genes to a grid bred from it; each is
  // bred again, checked by its hash and kept at hand.
  void BreedLineAgain(std::vector<TGridRow>& line) const;
  TPackedGenotypes StoredGenes(std::int64_t generation) const;
  void KeepAtHand(std::int64_t generation, const TPackedGenotypes& genotypes) const;
  // Whether Genotypes are the genes recorded for Generation.
  bool HasGenes(std::int64_t generation, const TPackedGenotypes& genotypes) const;
};

// The rows as nodes of a tree whose grids stay on disk: the clicks read from
// the state texts, the first root of each session headed by its start in
// local time.
std::vector<TStoredGeneration> StoredGenerations(const std::vector<THistoryTreeRow>& rows);
// The newest of Rows the user worked on, as LeftOff says.
std::optional<THistoryGeneration> LeftOffGeneration(const std::vector<THistoryTreeRow>& rows);
// The first line of a state text, "clicks N c1 ... cN"; empty when it does
// not read.
std::vector<int> ClicksOfStateText(const std::string& text);
// "Session of 24 Dec 2026, 10:12" for a UTC time as the file keeps it.
std::string SessionHeading(const std::string& startedUtc);

// Records every grid of a model's tree as it is made or left, in a database
// it owns. A failure to write stops the recording and is reported once by
// Problem; the evolution goes on.
class THistoryRecorder {
 public:
  THistoryRecorder(TImageEvolutionModel& model, std::unique_ptr<THistoryDatabase> database);
  ~THistoryRecorder();
  THistoryRecorder(const THistoryRecorder&) = delete;
  THistoryRecorder& operator=(const THistoryRecorder&) = delete;

  THistoryDatabase& Database() { return *FDatabase; }
  bool Recording() const { return FProblem.empty(); }
  // Why recording stopped; empty while it goes on.
  const std::string& Problem() const { return FProblem; }
  // The recorder takes every earlier generation into the model's tree (the
  // model's grid and draws stay as they are), whose grids it reads back
  // from the database when they are needed.
  // Brings a recorded grid back as the model's grid: moves to its node of
  // the tree as GoTo does, and its session goes on in the same rows. The
  // grid LeftOff gives comes back with the clicks, locks and strength it was
  // left with. EListError when it is not in the tree or does not read.
  void Continue(const THistoryGeneration& generation);
  // Continue with the newest recorded grid; false when there is none.
  bool ContinueLastSession();
  // The grid to offer when the program starts: the grid shown when the
  // program last ended, as recorded at every change. For a file without that
  // record (or one a later recording passed by), the newest of the earlier
  // sessions that the user worked on; a start-up grid left untouched (a root
  // without clicks or children) is passed over, so that starting and
  // quitting does not hide the work before it.
  const std::optional<THistoryGeneration>& LeftOff() const { return FLeftOff; }
  // From now on, while nothing of this session is written, a grid no press
  // made (the grid of the start-up, a restart) is written only once the user
  // works on it (a click, a lock, the strength, a breeding, an edit), so that
  // starting and quitting, or continuing at once, leaves no empty session.
  void RecordRootsOnceWorkedOn() { FRootsWaitForWork = true; }
  // Called by the model for each grid added or replaced in its tree.
  void GridRecorded(int node);
  // Called by the model when the grid shown, or the user's choices on it,
  // change: where the user left off is written at once.
  void ShownGridChanged(TShownChange change);

 private:
  TImageEvolutionModel& FModel;
  std::unique_ptr<THistoryDatabase> FDatabase;
  std::int64_t FSession = 0;
  std::string FProblem;
  std::optional<THistoryGeneration> FLeftOff;
  // The press LeftOff was left with, when the file kept it.
  std::optional<TGenerationPress> FLeftOffPress;
  bool FRootsWaitForWork = false;
  // The root this session's heading stands above, in this run.
  int FHeadedRoot = TGenerationTree::NoNode;
  // The grids the user worked on in this run (an edit leaves no clicks).
  std::unordered_set<int> FWorkedOn;

  // Every earlier generation into the model's tree, read from here when needed.
  void LoadEarlierSessions();
  void FindWhereLeftOff(const std::vector<THistoryTreeRow>& rows);
  void StartSession(int node);
  // Writes the node's grid: a new row, or its row brought up to date.
  void RecordGrid(int node);
  // The node with every ancestor not written yet, the eldest first.
  void RecordWithAncestors(int node);
  bool WaitsForWork(int node) const;
  // The session shows its heading in this run before anything is written.
  void HeadWaitingSession(int node);
  void RecordWhereLeftOff();
  void StopRecording(const std::exception& error);
  // Once the recording stopped, the file holds an older copy of a grid that
  // changed since: the tree must no longer read it from there.
  void ForgetStoredCopy(int node);
};
