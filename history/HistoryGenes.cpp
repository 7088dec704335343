// How the history keeps a grid's genotypes: a grid that its press breeds
// again from its parent is kept as that press alone, checked by a hash of its
// genes; every so many generations, and wherever breeding again would not
// give the same genes, the genes themselves are stored, each distinct
// genotype once, as a zlib delta of the most alike genotype of the grid
// stored before.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <future>

#include "uGenerationReplay.h"
#include "uHistoryDatabase.h"
#include "uHistorySql.h"
#include "uNEATMisc.h"

using namespace history_sql;

namespace {

// FNV-1a: the genes' packed bytes name them.
std::string ContentHash(const std::string& bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  // The bytes are taken unsigned, as a sign-extended one would change the upper bits of the hash.
  // The multiplication wraps modulo 2^64 by design. The hashes are keys in existing files, so
  // another result here would no longer find their rows.
  for (const unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
  char text[24];
  std::snprintf(text, sizeof text, "%016" PRIx64, hash);
  return text;
}

// Sorted because SharedCount walks two such lists in step.
std::vector<int> InnovationsOf(const TGenotype& genotype) {
  std::vector<int> innovations;
  for (const TConnect* connect : genotype.ConnectList) innovations.push_back(connect->InnovationID);
  std::sort(innovations.begin(), innovations.end());
  return innovations;
}

// Counts the numbers two sorted lists have in common. For {1, 3, 5} and {3, 5, 8} it skips the 1,
// matches 3 and 5 and returns 2. A repeated number matches once for each pair, so {2, 2} and {2}
// share one.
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

// The hash of a whole grid's genes, which a grid kept as its press must
// breed again to.
std::string GridHash(const TPackedGenotypes& genotypes) {
  // Hashing the uncompressed bytes keeps the result independent of how zlib happened to compress
  // them.
  return ContentHash(genotypes.Uncompressed());
}

// How many grids read back stay at hand: enough for the path from a grid
// whose genes are stored to the furthest grid bred from it.
constexpr std::size_t GridsAtHand = HistoryMaxBredAgain + 8;

}  // namespace

std::string THistoryDatabase::GenesRaw(const std::string& hash,
                                       std::map<std::string, std::string>& bases,
                                       int budget) const {
  TStatement query(FDatabase, FSchemaVersion >= 2
                                  ? "SELECT genes, base FROM genotypes WHERE hash = ?"
                                  : "SELECT genes, NULL FROM genotypes WHERE hash = ?");
  // The deltas from Hash down to a genotype stored whole or read before,
  // fetched with one statement and then inflated from the bottom up.
  std::vector<std::pair<std::string, std::string>> deltas;
  std::string raw;
  for (std::string next = hash;;) {
    if (const auto known = bases.find(next); known != bases.end()) {
      raw = known->second;
      break;
    }
    if (static_cast<int>(deltas.size()) > budget)
      throw EConvertError("A genotype of the history is a delta of a delta too often");
    query.Reset().Bind(1, next);
    if (!query.Step()) throw EConvertError("The history lacks the genotype " + next);
    deltas.emplace_back(next, query.Blob(0));
    if (query.IsNull(1)) break;
    next = query.Text(1);
  }
  for (auto delta = deltas.rbegin(); delta != deltas.rend(); ++delta) {
    raw = TPackedGenotypes::FromBytes(1, delta->second).Uncompressed(raw);
    bases.emplace(delta->first, raw);
  }
  return raw;
}

// Gives the genotypes that a new grid may be stored as deltas of, by hash. The grid stored last is
// answered from memory, without a query.
std::map<std::string, THistoryDatabase::TStoredGenes> THistoryDatabase::GenesOfGeneration(
    std::int64_t generation) {
  // Tested before FRecentGeneration, so that setting that field to 0 is enough to disown
  // FRecentGenes.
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
      // Unpacked just to learn the innovation numbers. StoreGenotype packs one genotype to a row,
      // so the first is the whole of it.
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

const std::pair<const std::string, THistoryDatabase::TStoredGenes>* THistoryDatabase::MostAlike(
    const TStoredGenes& genes, const std::map<std::string, TStoredGenes>& references) const {
  const std::pair<const std::string, TStoredGenes>* best = nullptr;
  std::size_t bestShared = 0;
  for (const auto& reference : references) {
    const std::size_t shared = SharedCount(genes.Innovations, reference.second.Innovations);
    const auto chain = static_cast<std::size_t>(reference.second.Depth + 2) * genes.Raw.size();
    if (reference.second.Depth < HistoryMaxDeltaDepth && chain <= FDeltaChainBytes &&
        shared > bestShared) {
      best = &reference;
      bestShared = shared;
    }
  }
  return best;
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
    // When every chain of the grid before is as long as it may be, the
    // genotypes of this grid stored so far are the references: one of them
    // is stored whole, and its siblings are deltas of it.
    const std::pair<const std::string, TStoredGenes>* best = MostAlike(genes, references);
    if (!best) best = MostAlike(genes, stored);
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

// Counts distinct genotypes, including any that no slot refers to any longer, as clearing slots
// leaves their rows in place.
int THistoryDatabase::GenotypeCount() const {
  TStatement query(FDatabase, "SELECT count(*) FROM genotypes");
  query.Step();
  return static_cast<int>(query.Integer(0));
}

void THistoryDatabase::StoreSlots(std::int64_t generation, std::int64_t reference,
                                  const TRecordedGeneration& grid) {
  const std::map<std::string, TStoredGenes> references = GenesOfGeneration(reference);
  TStatement clear(FDatabase, "DELETE FROM slots WHERE generation = ?");
  clear.Bind(1, generation).Run();
  TStatement insert(FDatabase, "INSERT INTO slots(generation, slot, genotype) VALUES (?, ?, ?)");
  std::map<std::string, TStoredGenes> stored;
  int slot = 0;
  for (const auto& genotype : grid.Genotypes.Unpack(nullptr)) {
    insert.Bind(1, generation)
        .Bind(2, slot++)
        .Bind(3, StoreGenotype(*genotype, references, stored))
        .Run();
  }
  FRecentGenes = std::move(stored);
  FRecentGeneration = generation;
}

// The number of presses between a grid and the ancestor whose genes are stored; 0 means that the
// grid has slots of its own, as in files older than version 3.
int THistoryDatabase::BredAgainOf(std::int64_t generation) const {
  if (FSchemaVersion < 3) return 0;
  TStatement query(FDatabase, "SELECT bred_again FROM generations WHERE id = ?");
  query.Bind(1, generation);
  if (!query.Step())
    throw EListError("There is no generation " + std::to_string(generation) + " in the history");
  return static_cast<int>(query.Integer(0));
}

// Finds the nearest grid with slots, starting with the generation itself. If 4 is stored, 5 bred
// from it and 6 from 5, then 6 leads to 4. Returns 0 if a parent is missing or the walk grows
// longer than a recorded chain can be, so it ends even on a loop.
std::int64_t THistoryDatabase::StoredAncestor(std::int64_t generation) const {
  for (int step = 0; generation != 0 && step <= HistoryMaxBredAgain; ++step) {
    if (BredAgainOf(generation) == 0) return generation;
    TStatement parent(FDatabase, "SELECT parent FROM generations WHERE id = ?");
    parent.Bind(1, generation);
    generation = parent.Step() && !parent.IsNull(0) ? parent.Integer(0) : 0;
  }
  return 0;
}

THistoryDatabase::TRun THistoryDatabase::RunOf(std::int64_t generation) const {
  TStatement query(FDatabase, FSchemaVersion >= 4
                                  ? "SELECT bred_again, bred_work FROM generations WHERE id = ?"
                                  : "SELECT bred_again, NULL FROM generations WHERE id = ?");
  query.Bind(1, generation);
  if (!query.Step())
    throw EListError("There is no generation " + std::to_string(generation) + " in the history");
  TRun run;
  run.Length = static_cast<int>(query.Integer(0));
  if (run.Length > 0) run.Work = query.IsNull(1) ? std::nullopt : std::optional(query.Integer(1));
  return run;
}

THistoryDatabase::TRun THistoryDatabase::RunEndedBy(std::int64_t parent,
                                                    const TRecordedGeneration& grid) const {
  if (parent == 0 || !grid.BredBy) return {};
  try {
    const TRun before = RunOf(parent);
    if (!before.Work || before.Length + 1 > FBredAgainLimit) return {};
    const TRecordedGeneration parentGrid = LoadGeneration(parent);
    const TRun run{before.Length + 1,
                   *before.Work + static_cast<std::int64_t>(parentGrid.Genotypes.RawSize())};
    if (*run.Work > FBredAgainWork) return {};
    // Kept as its press only when the press is seen to breed these very genes.
    return BreedsAgainTo(parentGrid, *grid.BredBy, grid.Genotypes) ? run : TRun{};
  } catch (const std::exception&) {
    return {};
  }
}

std::int64_t THistoryDatabase::AddGeneration(std::int64_t session, std::int64_t parent,
                                             const TRecordedGeneration& grid) {
  TTransaction transaction(FDatabase);
  const TRun run = RunEndedBy(parent, grid);
  const int bredAgain = run.Length;
  TStatement insert(FDatabase,
                    "INSERT INTO generations(session, parent, number, recorded, options, state, "
                    "  bred_by, clicks, bred_again, grid_hash, bred_work) "
                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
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
  insert.Bind(8, grid.State.TotalClicks()).Bind(9, bredAgain);
  if (bredAgain > 0)
    insert.Bind(10, GridHash(grid.Genotypes));
  else
    insert.BindNull(10);
  insert.Bind(11, run.Work.value_or(0)).Run();
  const std::int64_t generation = sqlite3_last_insert_rowid(FDatabase);
  try {
    if (bredAgain == 0) StoreSlots(generation, StoredAncestor(parent), grid);
    transaction.Commit();
  } catch (...) {
    // What was kept of the rolled-back generation is no reference.
    FRecentGeneration = 0;
    throw;
  }
  KeepAtHand(generation, grid.Genotypes);
  return generation;
}

void THistoryDatabase::UpdateGeneration(std::int64_t generation, const TRecordedGeneration& grid) {
  TTransaction transaction(FDatabase);
  TStatement update(FDatabase, "UPDATE generations SET state = ?, clicks = ? WHERE id = ?");
  update.Bind(1, GenerationPressText(grid.State))
      .Bind(2, grid.State.TotalClicks())
      .Bind(3, generation)
      .Run();
  if (sqlite3_changes(FDatabase) == 0)
    throw EListError("There is no generation " + std::to_string(generation) + " in the history");
  // Genes change only when edited in place, before the grid bred: they are
  // then stored as they are, no longer as the press that bred them.
  if (!HasGenes(generation, grid.Genotypes)) {
    TStatement genes(FDatabase,
                     "UPDATE generations SET bred_again = 0, grid_hash = NULL, bred_work = 0 "
                     "WHERE id = ?");
    genes.Bind(1, generation).Run();
    TStatement parent(FDatabase, "SELECT parent FROM generations WHERE id = ?");
    parent.Bind(1, generation);
    const std::int64_t parentId = parent.Step() && !parent.IsNull(0) ? parent.Integer(0) : 0;
    StoreSlots(generation, StoredAncestor(parentId), grid);
  }
  try {
    transaction.Commit();
  } catch (...) {
    FRecentGeneration = 0;
    throw;
  }
  FGridsAtHand.erase(generation);
  KeepAtHand(generation, grid.Genotypes);
}

bool THistoryDatabase::HasGenes(std::int64_t generation, const TPackedGenotypes& genotypes) const {
  // A grid read back is kept uncompressed, one recorded compressed.
  if (const auto atHand = FGridsAtHand.find(generation); atHand != FGridsAtHand.end())
    return atHand->second.SameGenes(genotypes);
  try {
    return ReadGrid(generation, HistoryMaxBredAgain).Genotypes.SameGenes(genotypes);
  } catch (const std::exception&) {
    return false;
  }
}

// Adds to ReadGrid the check that there is one click count for each image. HasGenes and the
// breeding of ancestors call ReadGrid directly and do without it.
TRecordedGeneration THistoryDatabase::LoadGeneration(std::int64_t generation) const {
  TRecordedGeneration grid = ReadGrid(generation, HistoryMaxBredAgain);
  if (grid.State.Clicks.size() != static_cast<std::size_t>(grid.ImageCount()))
    throw EConvertError("Generation " + std::to_string(generation) +
                        " has clicks for another number of images");
  return grid;
}

THistoryDatabase::TGridRow THistoryDatabase::GridRow(std::int64_t generation) const {
  TStatement query(FDatabase, FSchemaVersion >= 3
                                  ? "SELECT number, options, state, bred_by, parent, bred_again, "
                                    "  grid_hash FROM generations WHERE id = ?"
                                  : "SELECT number, options, state, bred_by, parent, 0, NULL "
                                    "  FROM generations WHERE id = ?");
  query.Bind(1, generation);
  if (!query.Step())
    throw EListError("There is no generation " + std::to_string(generation) + " in the history");
  TGridRow row;
  row.Id = generation;
  row.Grid.GenerationNumber = static_cast<int>(query.Integer(0));
  row.Grid.RenderOptions = RenderOptionsFromText(query.Text(1));
  row.Grid.State = GenerationPressFromText(query.Text(2));
  if (!query.IsNull(3)) row.Grid.BredBy = GenerationPressFromText(query.Text(3));
  row.Parent = query.IsNull(4) ? 0 : query.Integer(4);
  row.BredAgain = query.Integer(5) != 0;
  row.Hash = query.Text(6);
  return row;
}

TRecordedGeneration THistoryDatabase::ReadGrid(std::int64_t generation, int budget) const {
  // From the grid asked for back to the nearest grid whose genes are at
  // hand or stored; the grids between are bred again from there.
  std::vector<TGridRow> line{GridRow(generation)};
  for (;;) {
    TGridRow& row = line.back();
    if (const auto atHand = FGridsAtHand.find(row.Id); atHand != FGridsAtHand.end()) {
      row.Grid.Genotypes = atHand->second;
      break;
    }
    if (!row.BredAgain) {
      row.Grid.Genotypes = StoredGenes(row.Id);
      break;
    }
    const std::string name = "Generation " + std::to_string(row.Id);
    if (row.Parent == 0 || !row.Grid.BredBy)
      throw EConvertError(name + " has no parent to be bred again from");
    if (static_cast<int>(line.size()) > budget)
      throw EConvertError(name + " is bred from its parent too many times over");
    line.push_back(GridRow(row.Parent));
  }
  std::reverse(line.begin(), line.end());
  KeepAtHand(line.front().Id, line.front().Grid.Genotypes);
  BreedLineAgain(line);
  return std::move(line.back().Grid);
}

void THistoryDatabase::BreedLineAgain(std::vector<TGridRow>& line) const {
  std::vector<TRecordedGeneration> grids;
  for (const TGridRow& row : line) grids.push_back(row.Grid);
  // Each grid's hash and packing are made on another core while the next
  // one is bred; where no thread can be started, when they are needed.
  std::vector<std::future<std::pair<std::string, TPackedGenotypes>>> bred(line.size());
  std::size_t breeding = 1;
  try {
    BreedAgainAlong(grids, [&](std::size_t index, std::string raw, int count) {
      breeding = index + 1;
      bred[index] =
          std::async(std::launch::async | std::launch::deferred, [raw = std::move(raw), count] {
            return std::pair(ContentHash(raw), TPackedGenotypes::FromRawUncompressed(count, raw));
          });
    });
  } catch (const EConvertError&) {
    throw;
  } catch (const std::exception& error) {
    throw EConvertError("Generation " +
                        std::to_string(line[std::min(breeding, line.size() - 1)].Id) +
                        " cannot be bred again from its parent: " + error.what());
  }
  for (std::size_t index = 1; index < line.size(); ++index) {
    TGridRow& row = line[index];
    auto [hash, genotypes] = bred[index].get();
    if (hash != row.Hash)
      throw EConvertError("Generation " + std::to_string(row.Id) +
                          " does not breed again to the grid that was recorded");
    row.Grid.Genotypes = std::move(genotypes);
    KeepAtHand(row.Id, row.Grid.Genotypes);
  }
}

TPackedGenotypes THistoryDatabase::StoredGenes(std::int64_t generation) const {
  TStatement slots(FDatabase, "SELECT genotype FROM slots WHERE generation = ? ORDER BY slot");
  slots.Bind(1, generation);
  // A grid's packing is its genotypes' packings one after another.
  std::string grid;
  int count = 0;
  std::map<std::string, std::string> bases;
  while (slots.Step()) {
    const std::string raw = GenesRaw(slots.Text(0), bases, HistoryMaxDeltaDepth);
    TPackedGenotypes::CheckRaw(1, raw);
    grid += raw;
    ++count;
  }
  return TPackedGenotypes::FromRawUncompressed(count, grid);
}

void THistoryDatabase::KeepAtHand(std::int64_t generation,
                                  const TPackedGenotypes& genotypes) const {
  if (FGridsAtHand.count(generation)) return;
  FGridsAtHand.emplace(generation, genotypes);
  FGridsAtHandOrder.push_back(generation);
  if (FGridsAtHandOrder.size() > GridsAtHand) {
    FGridsAtHand.erase(FGridsAtHandOrder.front());
    FGridsAtHandOrder.pop_front();
  }
}

void THistoryDatabase::SetBredAgainLimit(int limit) {
  // Reading back starts with a budget of HistoryMaxBredAgain, so a longer chain could be written
  // but not read. A limit of 0 has the genes of each new grid stored.
  FBredAgainLimit = std::clamp(limit, 0, HistoryMaxBredAgain);
}

void THistoryDatabase::SetBredAgainWork(std::int64_t work) {
  FBredAgainWork = std::max<std::int64_t>(work, 0);
}
