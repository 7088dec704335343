/*
 * Runs one command per process: the first argument is matched against the registered commands, and
 * the matching entry's function gets the remaining arguments and supplies the exit status. Help
 * and version requests are answered before that lookup. A std::exception from the command becomes
 * one line on standard error and status 1; a missing or unknown command prints the usage there.
 */
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "uCliCommands.h"
#include "uCliSignals.h"

namespace {
void PrintUsage(std::FILE* stream) {
  std::fprintf(stream, "Usage: visaro-cli COMMAND [OPTIONS]\n\nCommands:\n");
  for (const TCliCommandEntry& command : CliCommands())
    std::fprintf(stream, "  %-8s %s\n", command.Name.c_str(), command.Summary.c_str());
  std::fprintf(stream, "\nvisaro-cli COMMAND --help describes a command's options.\n");
}

// The whole manual: the manual page is made from this text.
void PrintHelp() {
  std::printf(
      "Usage: visaro-cli COMMAND [OPTIONS]\n"
      "\n"
      "Visaro's NEAT engine, image renderer and favourites store without a display:\n"
      "list and render the favourites of the program, and run the engine's batch\n"
      "runs on the XOR problem.\n"
      "\n"
      "Commands:\n");
  for (const TCliCommandEntry& command : CliCommands())
    std::printf("  %-8s %s\n", command.Name.c_str(), command.Summary.c_str());
  std::printf(
      "\n"
      "Options:\n"
      "  -h, --help  this text, with the options of every command\n"
      "  --version   the version of visaro-cli\n");
  for (const TCliCommandEntry& command : CliCommands()) {
    std::printf("\nThe %s command:\n\n", command.Name.c_str());
    // Empties stdio's buffer, so that the heading stays ahead of the command's help even if that
    // is written by another route.
    std::fflush(stdout);
    command.Run({"--help"});
  }
  std::printf(
      "\n"
      "Exit status: 0 on success, 1 when a command fails, 2 for a bad command line.\n");
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    PrintUsage(stderr);
    return ExitUsage;
  }
  const std::string name = argv[1];
  if (name == "--help" || name == "-h") {
    PrintHelp();
    return 0;
  }
  if (name == "--version") {
    std::printf("visaro-cli %s\n", VISARO_VERSION);
    return 0;
  }
  for (const TCliCommandEntry& command : CliCommands()) {
    if (command.Name != name) continue;
    // Has to come before Run: the signal setup must precede any thread the command starts.
    StopPromptlyOnSignals(name);
    try {
      // For "visaro-cli render --step 2" the command gets "--step" and "2"; with nothing after the
      // name it gets an empty vector.
      return command.Run(std::vector<std::string>(argv + 2, argv + argc));
    } catch (const std::bad_alloc&) {
      std::fprintf(stderr, "visaro-cli %s: there is not enough memory for this\n", name.c_str());
      return 1;
    } catch (const std::exception& error) {
      // The message may quote a name from a file, so its control characters are escaped.
      std::fprintf(stderr, "visaro-cli %s: %s\n", name.c_str(), PrintableText(error.what()).c_str());
      return 1;
    }
  }
  std::fprintf(stderr, "visaro-cli: unknown command '%s'\n", PrintableText(name).c_str());
  PrintUsage(stderr);
  return ExitUsage;
}
