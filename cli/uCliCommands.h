// The commands of visaro-cli. Each command file registers itself with a
// static TCliCommandRegistration.
#pragma once

#include <string>
#include <string_view>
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

// The favourites store Visaro uses when started in the current folder, by
// the program's own rule (uFavoritesLocation.h): the commands that read a
// store find the one the windows show.
std::string ProgramStorePath();

// How the help texts describe that default.
inline constexpr const char* ProgramStoreHelp =
    "the store Visaro uses when started here:\n"
    "                     Images.xml in the current folder, or in ~/.local/share/Visaro\n"
    "                     ($XDG_DATA_HOME/Visaro) when the current folder is the home\n"
    "                     folder or cannot be written and holds no Images.xml";

// Text for the terminal: control characters (C0, DEL and C1, which a
// terminal may take as commands) are shown as \x1B or \u009B, so that a
// name from a file can never drive the terminal. Everything visaro-cli
// prints that it did not write itself goes through this.
std::string PrintableText(std::string_view text);
