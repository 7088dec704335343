// The recorded generations of every session as nodes of the model's tree,
// read without their genotypes, so that opening a history of thousands of
// generations costs one query.
#include <cstdlib>
#include <ctime>
#include <unordered_set>

#include "uHistoryDatabase.h"

namespace {
// Reads the numbers of "clicks N c1 ... cN" without a stream: ten thousand
// rows are read at every start.
std::vector<int> ReadClicks(const char* text) {
  constexpr const char Word[] = "clicks ";
  for (const char* w = Word; *w; ++w, ++text)
    if (*text != *w) return {};
  char* end = nullptr;
  const long count = std::strtol(text, &end, 10);
  if (end == text || count < 0 || count > 100000) return {};
  std::vector<int> clicks;
  clicks.reserve(static_cast<std::size_t>(count));
  for (long i = 0; i < count; ++i) {
    text = end;
    const long value = std::strtol(text, &end, 10);
    if (end == text) return {};
    clicks.push_back(static_cast<int>(value));
  }
  return clicks;
}

TGenerationSummary SummaryOf(const THistoryTreeRow& row) {
  TGenerationSummary summary;
  summary.GenerationNumber = row.Number;
  const std::vector<int> clicks = ClicksOfStateText(row.State);
  // A grid has a click count for every image; its genotypes are not read here.
  summary.ImageCount = static_cast<int>(clicks.size());
  summary.State = TPressSummary::Of(clicks);
  if (row.BredBy) summary.BredBy = TPressSummary::Of(ClicksOfStateText(*row.BredBy));
  return summary;
}
}  // namespace

std::vector<int> ClicksOfStateText(const std::string& text) {
  return ReadClicks(text.c_str());
}

std::string SessionHeading(const std::string& startedUtc) {
  if (startedUtc.empty()) return "An earlier session";
  std::tm utc{};
  if (!strptime(startedUtc.c_str(), "%Y-%m-%d %H:%M:%S", &utc)) return "Session of " + startedUtc;
  const std::time_t when = timegm(&utc);
  std::tm local{};
  localtime_r(&when, &local);
  char text[48];
  std::strftime(text, sizeof text, "Session of %d %b %Y, %H:%M", &local);
  return text;
}

std::vector<TStoredGeneration> StoredGenerations(const std::vector<THistoryTreeRow>& rows) {
  std::vector<TStoredGeneration> generations;
  generations.reserve(rows.size());
  std::unordered_set<std::int64_t> known;
  std::unordered_set<std::int64_t> headed;
  for (const THistoryTreeRow& row : rows) {
    TStoredGeneration generation;
    generation.Stored = row.Id;
    // A parent that is not in the file leaves its child a root, not lost.
    generation.Parent = known.count(row.Parent) ? row.Parent : 0;
    generation.Summary = SummaryOf(row);
    if (generation.Parent == 0 && headed.insert(row.Session).second)
      generation.Heading = SessionHeading(row.SessionStarted);
    known.insert(row.Id);
    generations.push_back(std::move(generation));
  }
  return generations;
}

std::optional<THistoryGeneration> LeftOffGeneration(const std::vector<THistoryTreeRow>& rows) {
  std::unordered_set<std::int64_t> parents;
  for (const THistoryTreeRow& row : rows) parents.insert(row.Parent);
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    const int clicks = TPressSummary::Of(ClicksOfStateText(row->State)).TotalClicks;
    if (row->Parent == 0 && clicks == 0 && !parents.count(row->Id)) continue;
    return THistoryGeneration{row->Id, row->Session, row->Parent, row->Number, clicks, {}};
  }
  return std::nullopt;
}
