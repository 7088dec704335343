#include <algorithm>
#include <unordered_set>

#include "uHistoryDatabase.h"
#include "uHistorySql.h"
#include "uImageEvolutionModel.h"

THistoryRecorder::THistoryRecorder(TImageEvolutionModel& model,
                                   std::unique_ptr<THistoryDatabase> database)
    : FModel(model), FDatabase(std::move(database)) {
  FModel.OnGridRecorded = [this](int node) { GridRecorded(node); };
  FModel.OnShownGridChanged = [this](TShownChange change) { ShownGridChanged(change); };
  try {
    LoadEarlierSessions();
  } catch (...) {
    // No destructor runs for a recorder that failed to build.
    FModel.OnGridRecorded = nullptr;
    FModel.OnShownGridChanged = nullptr;
    FModel.SetGridSource(nullptr);
    throw;
  }
}

THistoryRecorder::~THistoryRecorder() {
  FModel.OnGridRecorded = nullptr;
  FModel.OnShownGridChanged = nullptr;
  // The database goes with the recorder: what it alone held shows as unread.
  FModel.SetGridSource(nullptr);
}

void THistoryRecorder::LoadEarlierSessions() {
  // Only through the tree: a grid the model holds in memory is never read.
  FModel.SetGridSource([database = FDatabase.get()](std::int64_t stored) {
    return database->LoadGeneration(stored);
  });
  const std::vector<THistoryTreeRow> rows = FDatabase->TreeRows();
  FindWhereLeftOff(rows);
  FModel.AddStoredGenerations(StoredGenerations(rows));
}

void THistoryRecorder::FindWhereLeftOff(const std::vector<THistoryTreeRow>& rows) {
  FLeftOff = LeftOffGeneration(rows);
  const std::optional<THistoryLeftOff> recorded = FDatabase->RecordedLeftOff();
  // The rows come in the order of their ids.
  if (!recorded || rows.empty() || recorded->Newest != rows.back().Id) return;
  const auto row = std::lower_bound(
      rows.begin(), rows.end(), recorded->Generation,
      [](const THistoryTreeRow& candidate, std::int64_t id) { return candidate.Id < id; });
  if (row == rows.end() || row->Id != recorded->Generation) return;
  try {
    FLeftOffPress = GenerationPressFromText(recorded->State);
  } catch (const EConvertError&) {
    return;
  }
  FLeftOff = THistoryGeneration{
      row->Id, row->Session, row->Parent, row->Number, FLeftOffPress->TotalClicks(), {}};
}

void THistoryRecorder::StartSession(int node) {
  FSession = FDatabase->StartSession();
  int root = node;
  while (FModel.History().Parent(root) != TGenerationTree::NoNode)
    root = FModel.History().Parent(root);
  std::string heading;
  // A grid that waited for work and was left unworked gives up its heading.
  if (FHeadedRoot != TGenerationTree::NoNode && FHeadedRoot != root) {
    heading = FModel.History().Heading(FHeadedRoot);
    FModel.SetHeading(FHeadedRoot, std::string());
  }
  FHeadedRoot = root;
  if (!FModel.History().Heading(root).empty()) return;
  FModel.SetHeading(
      root, heading.empty() ? SessionHeading(history_sql::UtcNow("%Y-%m-%d %H:%M:%S")) : heading);
}

void THistoryRecorder::GridRecorded(int node) {
  if (!Recording()) {
    ForgetStoredCopy(node);
    return;
  }
  try {
    if (FModel.History().Stored(node) == 0 && WaitsForWork(node)) {
      HeadWaitingSession(node);
      return;
    }
    RecordWithAncestors(node);
  } catch (const std::exception& error) {
    StopRecording(error);
    ForgetStoredCopy(node);
  }
}

void THistoryRecorder::RecordGrid(int node) {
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
  // Where the user left off may stay where it is (this grid may be one
  // nobody worked on yet): it is still this program's word on it.
  FDatabase->KeepLeftOffCurrent();
}

void THistoryRecorder::RecordWithAncestors(int node) {
  const TGenerationTree& tree = FModel.History();
  std::vector<int> unwritten;
  for (int ancestor = tree.Parent(node);
       ancestor != TGenerationTree::NoNode && tree.Stored(ancestor) == 0;
       ancestor = tree.Parent(ancestor))
    unwritten.push_back(ancestor);
  for (auto ancestor = unwritten.rbegin(); ancestor != unwritten.rend(); ++ancestor)
    RecordGrid(*ancestor);
  RecordGrid(node);
}

bool THistoryRecorder::WaitsForWork(int node) const {
  const TGenerationTree& tree = FModel.History();
  return FRootsWaitForWork && FSession == 0 && tree.Parent(node) == TGenerationTree::NoNode &&
         tree.Children(node).empty() && tree.Summary(node).State.TotalClicks == 0;
}

void THistoryRecorder::HeadWaitingSession(int node) {
  if (FHeadedRoot != TGenerationTree::NoNode) return;
  FHeadedRoot = node;
  FModel.SetHeading(node, SessionHeading(history_sql::UtcNow("%Y-%m-%d %H:%M:%S")));
}

void THistoryRecorder::ShownGridChanged(TShownChange change) {
  if (!Recording()) return;
  try {
    const int node = FModel.CurrentNode();
    if (node == TGenerationTree::NoNode) return;
    if (change == TShownChange::scWorkedOn) {
      FWorkedOn.insert(node);
      if (FModel.History().Stored(node) == 0) RecordWithAncestors(node);
    }
    RecordWhereLeftOff();
  } catch (const std::exception& error) {
    StopRecording(error);
  }
}

void THistoryRecorder::RecordWhereLeftOff() {
  const TGenerationTree& tree = FModel.History();
  const int node = FModel.CurrentNode();
  const std::int64_t stored = tree.Stored(node);
  // A grid that waits for work is not where the user left off yet, nor is a
  // root nobody worked on: after a restart left untouched, the work before
  // it is offered.
  if (stored == 0) return;
  const TGenerationPress press = FModel.LeftOffPress();
  if (tree.Parent(node) == TGenerationTree::NoNode && tree.Children(node).empty() &&
      press.TotalClicks() == 0 && !FWorkedOn.count(node))
    return;
  FDatabase->RecordLeftOff(stored, press);
}

void THistoryRecorder::StopRecording(const std::exception& error) {
  // A full disk or a folder made read-only: the evolution goes on unrecorded.
  FProblem = std::string("The history is not recorded: ") + error.what();
}

void THistoryRecorder::ForgetStoredCopy(int node) {
  if (FModel.History().Stored(node) != 0) FModel.SetStored(node, 0);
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
  // The grid of the start-up that waited for work would go on in the
  // continued session: it heads no session of its own, now or later.
  if (FHeadedRoot != TGenerationTree::NoNode && FModel.History().Stored(FHeadedRoot) == 0)
    FModel.SetHeading(FHeadedRoot, std::string());
  if (FLeftOff && FLeftOffPress && FLeftOff->Id == generation.Id)
    FModel.GoToAsLeft(node, *FLeftOffPress);
  else
    FModel.GoTo(node);
  FSession = generation.Session;
}
