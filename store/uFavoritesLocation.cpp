/*
 * Settles the name of the favourites file in two steps. PlacesOfThisProcess asks the system for
 * folders and flags, and ChooseFavoritesFile then decides from those values alone, without
 * touching the disk. A file named on the command line comes first, then the data folder for a
 * start like from a menu, then the current folder.
 */
#include "uFavoritesLocation.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "uFavoritesStore.h"

namespace {

// "/home/user/" and "/home/user/." name the same folder as "/home/user".
std::filesystem::path Folder(const std::string& name) {
  // A trailing slash survives normalizing as an empty file name, which parent_path() takes off.
  // The root folder has nothing else and stays as it is.
  std::filesystem::path folder = std::filesystem::path(name).lexically_normal();
  if (!folder.has_filename() && folder.has_parent_path() && folder != folder.root_path())
    folder = folder.parent_path();
  return folder;
}

// The folder with its links resolved, as far as it exists.
std::string Resolved(const std::filesystem::path& folder) {
  std::error_code error;
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(folder, error);
  return (error ? folder.lexically_normal() : resolved).string();
}

}  // namespace

std::string ChooseFavoritesFile(const TFavoritesPlaces& places) {
  const std::filesystem::path current = Folder(places.CurrentFolder);
  // An absolute name replaces the current folder in this join.
  if (!places.FavoritesOption.empty())
    return (current / places.FavoritesOption).lexically_normal().string();
  const bool startedLikeFromAMenu =
      current == Folder(places.HomeFolder) || !places.CurrentFolderWritable;
  // A store already in the current folder wins, even in the home folder.
  if (!places.StoreInCurrentFolder && startedLikeFromAMenu && !places.DataFolder.empty())
    return (Folder(places.DataFolder) / FavoritesStoreFileName).string();
  return (current / FavoritesStoreFileName).string();
}

TFavoritesPlaces PlacesOfThisProcess(std::string dataFolder, std::string favoritesOption) {
  TFavoritesPlaces places;
  std::error_code error;
  const std::filesystem::path current = std::filesystem::current_path(error);
  places.CurrentFolder = Resolved(current);
  const char* home = std::getenv("HOME");
  places.HomeFolder = home && *home ? Resolved(home) : std::string();
  places.CurrentFolderWritable = access(places.CurrentFolder.c_str(), W_OK) == 0;
  places.StoreInCurrentFolder = std::filesystem::exists(
      std::filesystem::path(places.CurrentFolder) / FavoritesStoreFileName, error);
  places.DataFolder = std::move(dataFolder);
  places.FavoritesOption = std::move(favoritesOption);
  return places;
}
