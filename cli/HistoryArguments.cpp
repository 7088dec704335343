/*
 * Turns a generation number, which several branches or sessions may share, into the ID of one
 * recorded generation, and tells the user on standard error when it had to choose.
 */
#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "uCliCommands.h"
#include "uHistoryArguments.h"
#include "uHistoryDatabase.h"

// Collects the generations with this number from all sessions, or from the one asked for, and
// returns the highest ID among them; finding none throws. The command and verb texts just word the
// note for each caller.
std::int64_t GenerationNode(const THistoryDatabase& database, int number,
                            std::optional<std::int64_t> session, const std::string& command,
                            const std::string& verb) {
  std::vector<THistoryGeneration> matches;
  bool sessionFound = false;
  for (const THistorySession& each : database.Sessions()) {
    if (session && each.Id != *session) continue;
    sessionFound = true;
    for (const THistoryGeneration& generation : database.Generations(each.Id))
      if (generation.Number == number) matches.push_back(generation);
  }
  const std::string where = session ? " in session " + std::to_string(*session) : "";
  // Tested before the empty matches, so that a wrong session is not reported as a missing
  // generation.
  if (session && !sessionFound)
    throw std::runtime_error("there is no session " + std::to_string(*session) + " in " +
                             database.FileName());
  if (matches.empty())
    throw std::runtime_error("there is no generation " + std::to_string(number) + where + " in " +
                             database.FileName());
  // With matches of ID 12 and 40 this takes 40, and the note names 12.
  const THistoryGeneration chosen = *std::max_element(
      matches.begin(), matches.end(), [](const auto& a, const auto& b) { return a.Id < b.Id; });
  if (matches.size() > 1) {
    std::string others;
    for (const THistoryGeneration& generation : matches)
      if (generation.Id != chosen.Id)
        others += (others.empty() ? "" : ", ") + std::to_string(generation.Id) + " (session " +
                  std::to_string(generation.Session) + ")";
    std::fprintf(stderr,
                 "%s: generation %d%s is recorded %zu times; this is the last, ID %lld; --node ID "
                 "%s another: %s\n",
                 command.c_str(), number, where.c_str(), matches.size(),
                 static_cast<long long>(chosen.Id), verb.c_str(), others.c_str());
  }
  return chosen.Id;
}
