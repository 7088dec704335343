#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "uCliCommands.h"

namespace {
void PrintUsage(std::FILE* stream) {
  std::fprintf(stream, "Usage: visaro-cli COMMAND [OPTIONS]\n\nCommands:\n");
  for (const TCliCommandEntry& command : CliCommands())
    std::fprintf(stream, "  %-8s %s\n", command.Name.c_str(), command.Summary.c_str());
  std::fprintf(stream, "\nvisaro-cli COMMAND --help describes a command's options.\n");
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    PrintUsage(stderr);
    return ExitUsage;
  }
  const std::string name = argv[1];
  if (name == "--help" || name == "-h") {
    PrintUsage(stdout);
    return 0;
  }
  for (const TCliCommandEntry& command : CliCommands()) {
    if (command.Name != name) continue;
    try {
      return command.Run(std::vector<std::string>(argv + 2, argv + argc));
    } catch (const std::exception& error) {
      std::fprintf(stderr, "visaro-cli %s: %s\n", name.c_str(), PrintableText(error.what()).c_str());
      return 1;
    }
  }
  std::fprintf(stderr, "visaro-cli: unknown command '%s'\n", PrintableText(name).c_str());
  PrintUsage(stderr);
  return ExitUsage;
}
