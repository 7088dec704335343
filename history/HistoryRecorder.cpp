#include "uHistoryDatabase.h"
#include "uHistorySql.h"
#include "uImageEvolutionModel.h"

THistoryRecorder::THistoryRecorder(TImageEvolutionModel& model,
                                   std::unique_ptr<THistoryDatabase> database)
    : FModel(model), FDatabase(std::move(database)) {
  FModel.OnGridRecorded = [this](int node) { GridRecorded(node); };
  try {
    LoadEarlierSessions();
  } catch (...) {
    // No destructor runs for a recorder that failed to build.
    FModel.OnGridRecorded = nullptr;
    FModel.SetGridSource(nullptr);
    throw;
  }
}

THistoryRecorder::~THistoryRecorder() {
  FModel.OnGridRecorded = nullptr;
  // The database goes with the recorder: what it alone held shows as unread.
  FModel.SetGridSource(nullptr);
}

void THistoryRecorder::LoadEarlierSessions() {
  // Only through the tree: a grid the model holds in memory is never read.
  FModel.SetGridSource([database = FDatabase.get()](std::int64_t stored) {
    return database->LoadGeneration(stored);
  });
  const std::vector<THistoryTreeRow> rows = FDatabase->TreeRows();
  FLeftOff = LeftOffGeneration(rows);
  FModel.AddStoredGenerations(StoredGenerations(rows));
}

void THistoryRecorder::StartSession(int node) {
  FSession = FDatabase->StartSession();
  int root = node;
  while (FModel.History().Parent(root) != TGenerationTree::NoNode)
    root = FModel.History().Parent(root);
  if (!FModel.History().Heading(root).empty()) return;
  FModel.SetHeading(root, SessionHeading(history_sql::UtcNow("%Y-%m-%d %H:%M:%S")));
}

void THistoryRecorder::GridRecorded(int node) {
  if (!Recording()) return;
  try {
    if (FSession == 0) StartSession(node);
    const TGenerationTree& tree = FModel.History();
    const TRecordedGeneration grid = tree.Record(node);
    if (const std::int64_t stored = tree.Stored(node); stored != 0) {
      FDatabase->UpdateGeneration(stored, grid);
      return;
    }
    const int parentNode = tree.Parent(node);
    const std::int64_t parent = parentNode == TGenerationTree::NoNode ? 0 : tree.Stored(parentNode);
    FModel.SetStored(node, FDatabase->AddGeneration(FSession, parent, grid));
  } catch (const std::exception& error) {
    // A full disk or a folder made read-only: the evolution goes on unrecorded.
    FProblem = std::string("The history is not recorded: ") + error.what();
  }
}

bool THistoryRecorder::ContinueLastSession() {
  const std::optional<THistoryGeneration> last = FDatabase->LastGeneration();
  if (!last) return false;
  Continue(*last);
  return true;
}

void THistoryRecorder::Continue(const THistoryGeneration& generation) {
  const int node = FModel.History().NodeStoredAs(generation.Id);
  if (node == TGenerationTree::NoNode)
    throw EListError("There is no generation " + std::to_string(generation.Id) + " in the history");
  FModel.GoTo(node);
  FSession = generation.Session;
}
