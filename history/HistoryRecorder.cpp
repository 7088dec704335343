#include "uHistoryDatabase.h"
#include "uImageEvolutionModel.h"

THistoryRecorder::THistoryRecorder(TImageEvolutionModel& model,
                                   std::unique_ptr<THistoryDatabase> database)
    : FModel(model), FDatabase(std::move(database)) {
  FModel.OnGridRecorded = [this](int node) { GridRecorded(node); };
}

THistoryRecorder::~THistoryRecorder() {
  FModel.OnGridRecorded = nullptr;
}

void THistoryRecorder::GridRecorded(int node) {
  if (!Recording()) return;
  try {
    if (FSession == 0) FSession = FDatabase->StartSession();
    const TGenerationTree& tree = FModel.History();
    const TRecordedGeneration& grid = tree.Record(node);
    if (const auto known = FGenerationOfNode.find(node); known != FGenerationOfNode.end()) {
      FDatabase->UpdateGeneration(known->second, grid);
      return;
    }
    const int parentNode = tree.Parent(node);
    const auto parent = FGenerationOfNode.find(parentNode);
    FGenerationOfNode[node] = FDatabase->AddGeneration(
        FSession, parent == FGenerationOfNode.end() ? 0 : parent->second, grid);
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
  TRecordedGeneration grid = FDatabase->LoadGeneration(generation.Id);
  // The grid is on disk already: the model must not record it again.
  FModel.OnGridRecorded = nullptr;
  try {
    FModel.ContinueFrom(std::move(grid));
  } catch (...) {
    FModel.OnGridRecorded = [this](int node) { GridRecorded(node); };
    throw;
  }
  FModel.OnGridRecorded = [this](int node) { GridRecorded(node); };
  FSession = generation.Session;
  FGenerationOfNode[FModel.CurrentNode()] = generation.Id;
}
