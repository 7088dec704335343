/*
 * Turns the start folder, the home folder and the command line option into one file name without
 * touching the disk: a named file wins, then the data folder for a menu-like start, then the
 * current folder.
 */
#include "uFavoritesLocation.h"

#include <filesystem>

#include "uFavoritesStore.h"

namespace {

// "/home/user/" and "/home/user/." name the same folder as "/home/user".
std::filesystem::path Folder(const std::string& name) {
  std::filesystem::path folder = std::filesystem::path(name).lexically_normal();
  if (!folder.has_filename() && folder.has_parent_path() && folder != folder.root_path())
    folder = folder.parent_path();
  return folder;
}

}  // namespace

std::string ChooseFavoritesFile(const TFavoritesPlaces& places) {
  const std::filesystem::path current = Folder(places.CurrentFolder);
  // Joining with an absolute option drops the current folder, so /tmp/a.xml stays as it is.
  if (!places.FavoritesOption.empty())
    return (current / places.FavoritesOption).lexically_normal().string();
  const bool startedLikeFromAMenu =
      current == Folder(places.HomeFolder) || !places.CurrentFolderWritable;
  if (!places.StoreInCurrentFolder && startedLikeFromAMenu && !places.DataFolder.empty())
    return (Folder(places.DataFolder) / FavoritesStoreFileName).string();
  return (current / FavoritesStoreFileName).string();
}
