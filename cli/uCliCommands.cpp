/*
 * Collects the commands as their static registration objects are constructed, finds the default
 * store, and escapes control characters for the terminal.
 */
#include "uCliCommands.h"

#include <cstdio>

#include "uDataFolder.h"
#include "uFavoritesLocation.h"

namespace {
std::vector<TCliCommandEntry>& Registry() {
  // Made on first use, because registrations in other files run during static initialization,
  // whose order across files is not fixed.
  static std::vector<TCliCommandEntry> commands;
  return commands;
}
}  // namespace

TCliCommandRegistration::TCliCommandRegistration(const char* name, const char* summary, TCliCommand run) {
  Registry().push_back({name, summary, run});
}

const std::vector<TCliCommandEntry>& CliCommands() { return Registry(); }

std::string ProgramStorePath() {
  return ChooseFavoritesFile(PlacesOfThisProcess(ProgramDataFolder()));
}

std::string PrintableText(std::string_view text) {
  std::string printable;
  printable.reserve(text.size());
  char escape[8];
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0u;
    if (byte < 0x20 || byte == 0x7F) {
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      printable += escape;
    } else if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
      // U+0080 to U+009F in UTF-8.
      std::snprintf(escape, sizeof escape, "\\u%04X", next);
      printable += escape;
      ++i;
    } else {
      printable += static_cast<char>(byte);
    }
  }
  return printable;
}
