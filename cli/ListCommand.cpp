// visaro-cli list: the collections of a favourites store and their entries.
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "uCliCommands.h"
#include "uFavoritesStore.h"

namespace {

// The text breaks off inside a parenthesis; RunList prints ProgramStoreHelp and the closing sign
// after it.
constexpr const char* ListHelpStart =
    "Usage: visaro-cli list [--store FILE]\n"
    "\n"
    "Lists every collection of a favourites store and its entries, in the order\n"
    "of the file, with the Coords, Perlin Noise and Color options each was drawn with.\n"
    "\n"
    "  --store FILE       the store to read (default: ";

const char* OnOff(bool flag) {
  return flag ? "on" : "off";
}

// The message may quote an argument, so it goes through PrintableText before it reaches the
// terminal. Returning ExitUsage lets RunList report and leave in one statement.
int UsageError(const std::string& message) {
  std::fprintf(stderr, "visaro-cli list: %s (visaro-cli list --help shows the options)\n",
               PrintableText(message).c_str());
  return ExitUsage;
}

int RunList(const std::vector<std::string>& arguments) {
  std::string storePath;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--help" || argument == "-h") {
      std::printf("%s%s)\n", ListHelpStart, ProgramStoreHelp);
      return 0;
    }
    // rfind from position 0 can match at the start alone, and 8 is the length of "--store=", so
    // "--store=a.xml" gives "a.xml".
    if (argument.rfind("--store=", 0) == 0) {
      storePath = argument.substr(8);
    } else if (argument == "--store") {
      // The increment takes the next word as the file name, whatever it begins with, and the
      // loop's own increment then steps past it.
      if (++i == arguments.size()) return UsageError("--store needs a file name");
      storePath = arguments[i];
    } else {
      return UsageError("unknown option '" + argument + "'");
    }
  }
  // An empty name, as after "--store=", also means the program's own store.
  if (storePath.empty()) storePath = ProgramStorePath();
  if (!std::filesystem::exists(storePath))
    throw std::runtime_error(storePath + ": the store file does not exist");

  TFavoritesStore store(storePath);
  store.Open();
  const std::vector<TFavoriteCollection> collections = store.Collections();
  if (collections.empty()) std::printf("(no collections)\n");
  for (const TFavoriteCollection& collection : collections) {
    std::printf("%s\n", PrintableText(collection.Name).c_str());
    const std::vector<TFavoriteEntry> entries = store.Entries(collection.Element);
    if (entries.empty()) std::printf("  (no entries)\n");
    for (const TFavoriteEntry& entry : entries)
      std::printf("  %s (Coords %s, Perlin Noise %s, Color %s)\n",
                  PrintableText(entry.Name).c_str(), OnOff(entry.Coords), OnOff(entry.PerlinNoise),
                  OnOff(entry.UseColor));
  }
  return 0;
}

// Building this static object is what puts RunList under the name "list"; no other line here uses
// the function.
const TCliCommandRegistration ListRegistration(
    "list", "list the collections and entries of a favourites store", RunList);

}  // namespace
