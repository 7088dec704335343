// What visaro-cli's history commands (history render, gallery) share: the
// generation a command line names by its number.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class THistoryDatabase;

// The ID of generation Number (of Session only, when given) as the History
// window numbers it. Where branches or sessions hold several, the one
// recorded last; the others are named on standard error after Command
// ("visaro-cli history"), with what --node does with them (Verb: "renders").
// Throws when there is no such session or generation.
std::int64_t GenerationNode(const THistoryDatabase& database, int number,
                            std::optional<std::int64_t> session, const std::string& command,
                            const std::string& verb);
