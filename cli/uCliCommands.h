// The commands of visaro-cli. Each command file registers itself with a
// static TCliCommandRegistration.
#pragma once

#include <string>
#include <vector>

// Runs a command with the arguments after its name; returns the exit code.
using TCliCommand = int (*)(const std::vector<std::string>& arguments);

struct TCliCommandEntry {
  std::string Name;
  std::string Summary;
  TCliCommand Run = nullptr;
};

struct TCliCommandRegistration {
  TCliCommandRegistration(const char* name, const char* summary, TCliCommand run);
};

const std::vector<TCliCommandEntry>& CliCommands();

// Exit code for a bad command line.
inline constexpr int ExitUsage = 2;
