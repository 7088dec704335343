/*
 * Picks the Visaro folder under XDG_DATA_HOME, else under HOME; empty variables count as unset,
 * and without either the result is empty.
 */
#include <cstdlib>
#include <filesystem>

#include "uDataFolder.h"

std::string ProgramDataFolder() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  std::filesystem::path base;
  if (dataHome && *dataHome)
    base = dataHome;
  else if (home && *home)
    base = std::filesystem::path(home) / ".local/share";
  else
    return "";
  return (base / "Visaro").string();
}
