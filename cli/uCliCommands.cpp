#include "uCliCommands.h"

namespace {
std::vector<TCliCommandEntry>& Registry() {
  static std::vector<TCliCommandEntry> commands;
  return commands;
}
}  // namespace

TCliCommandRegistration::TCliCommandRegistration(const char* name, const char* summary, TCliCommand run) {
  Registry().push_back({name, summary, run});
}

const std::vector<TCliCommandEntry>& CliCommands() { return Registry(); }
