// Which favourites file the program works on. A desktop menu starts the
// program in the home folder (or in a folder the user cannot write), where a
// store would be a stray file or could not be saved at all; the store then
// lives in the user's data folder. Started from a folder that holds a store,
// or from any other writable folder, it is Images.xml there, as it always was.
#pragma once

#include <string>

// What the choice depends on, as plain values, so that it can be decided and
// checked without a desktop.
struct TFavoritesPlaces {
  std::string CurrentFolder;
  std::string HomeFolder;
  bool CurrentFolderWritable = true;
  // Images.xml exists in CurrentFolder.
  bool StoreInCurrentFolder = false;
  // The program's own data folder; empty when the system names none.
  std::string DataFolder;
  // The file named on the command line, empty when none was; a relative name
  // is taken from CurrentFolder.
  std::string FavoritesOption;
};

// The full name of the favourites file to use.
std::string ChooseFavoritesFile(const TFavoritesPlaces& places);

// The places as this process finds them: its current folder and $HOME (both
// with links resolved), whether the current folder can be written and holds
// a store, and the given data folder and command-line file.
TFavoritesPlaces PlacesOfThisProcess(std::string dataFolder, std::string favoritesOption = "");
