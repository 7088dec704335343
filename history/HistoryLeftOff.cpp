// Where the user left off: the grid shown and its clicks, written at every
// change as one small row, so that Continue brings back the grid of the
// moment the program ended, also after a crash.
#include "uHistoryDatabase.h"
#include "uHistorySql.h"

using namespace history_sql;

void THistoryDatabase::CreateLeftOffTable() {
  Execute(FDatabase,
          "CREATE TABLE IF NOT EXISTS left_off(id INTEGER PRIMARY KEY CHECK (id = 1), "
          "  generation INTEGER NOT NULL, state TEXT NOT NULL, newest INTEGER NOT NULL)");
}

void THistoryDatabase::RecordLeftOff(std::int64_t generation, const TGenerationPress& press) {
  // The newest generation tells a row that a later recording passed by (a
  // crash right after a generation, an older version of the program).
  TStatement upsert(FDatabase,
                    "INSERT OR REPLACE INTO left_off(id, generation, state, newest) "
                    "VALUES (1, ?, ?, (SELECT ifnull(max(id), 0) FROM generations))");
  upsert.Bind(1, generation).Bind(2, GenerationPressText(press)).Run();
}

void THistoryDatabase::KeepLeftOffCurrent() {
  Execute(FDatabase, "UPDATE left_off SET newest = (SELECT ifnull(max(id), 0) FROM generations)");
}

std::optional<THistoryLeftOff> THistoryDatabase::RecordedLeftOff() const {
  {
    TStatement table(FDatabase, "SELECT count(*) FROM sqlite_master WHERE name = 'left_off'");
    table.Step();
    if (table.Integer(0) == 0) return std::nullopt;
  }
  TStatement query(FDatabase, "SELECT generation, state, newest FROM left_off WHERE id = 1");
  if (!query.Step()) return std::nullopt;
  return THistoryLeftOff{query.Integer(0), query.Text(1), query.Integer(2)};
}
