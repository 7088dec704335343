// Which favourites file the program uses for the folder it was started in,
// and that a store without a path of its own opens the chosen file.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>

#include "uFavoritesLocation.h"
#include "uFavoritesStore.h"
#include "uStoreTestSupport.h"

namespace {

// Checks the choice of the favourites file from both ends: the rule itself, and the process-wide
// setting that stores follow. The rows of a table feed ChooseFavoritesFile with a described start
// folder and compare the path it returns. The two later tests set the choice through
// UseFavoritesStore and read it back through FavoritesStorePath, one of them also by saving a
// store that was given no path. That choice outlives a single test, so both hold a guard that
// clears it at the end.
struct TLocationCase {
  const char* Name;
  TFavoritesPlaces Places;
  const char* Expected;
};

void PrintTo(const TLocationCase& row, std::ostream* out) {
  *out << row.Name;
}

// Home is /home/ann, the data folder /home/ann/.local/share/Visaro.
TFavoritesPlaces StartedIn(const char* current, bool writable, bool storeThere,
                           const char* option = "") {
  // The braces fill the members by position, so the two neighbouring flags would swap meaning
  // without a compile error if their order changed.
  return {current, "/home/ann", writable, storeThere, "/home/ann/.local/share/Visaro", option};
}

// Read together, the rows give an order of precedence: the option, then a store already in the
// current folder, then the data folder if the current folder is home or cannot be written, else
// the current folder. The option is also normalised: art/../mine.xml started from /home/ann
// becomes /home/ann/mine.xml.
const TLocationCase LocationCases[] = {
    {"AStoreInTheCurrentFolderIsUsed", StartedIn("/home/ann/art", true, true),
     "/home/ann/art/Images.xml"},
    {"AnyOtherWritableFolderGetsANewStore", StartedIn("/home/ann/art", true, false),
     "/home/ann/art/Images.xml"},
    {"TheHomeFolderSendsANewStoreToTheDataFolder", StartedIn("/home/ann", true, false),
     "/home/ann/.local/share/Visaro/Images.xml"},
    {"TheHomeFolderWrittenWithASlashIsTheHomeFolder", StartedIn("/home/ann/", true, false),
     "/home/ann/.local/share/Visaro/Images.xml"},
    {"AStoreInTheHomeFolderIsUsed", StartedIn("/home/ann", true, true), "/home/ann/Images.xml"},
    {"AFolderThatCannotBeWrittenSendsTheStoreToTheDataFolder", StartedIn("/", false, false),
     "/home/ann/.local/share/Visaro/Images.xml"},
    {"AStoreInAFolderThatCannotBeWrittenIsStillUsed", StartedIn("/srv/shared", false, true),
     "/srv/shared/Images.xml"},
    {"AFolderInsideHomeIsNotHome", StartedIn("/home/ann/.local", true, false),
     "/home/ann/.local/Images.xml"},
    {"TheOptionWinsOverAStoreInTheCurrentFolder",
     StartedIn("/home/ann/art", true, true, "/tmp/other.xml"), "/tmp/other.xml"},
    {"TheOptionWinsInTheHomeFolder", StartedIn("/home/ann", true, false, "/tmp/other.xml"),
     "/tmp/other.xml"},
    {"ARelativeOptionIsTakenFromTheCurrentFolder",
     StartedIn("/home/ann", false, false, "art/../mine.xml"), "/home/ann/mine.xml"},
    {"WithoutADataFolderTheCurrentFolderStays",
     {"/home/ann", "/home/ann", true, false, "", ""},
     "/home/ann/Images.xml"},
};

class FavoritesLocationTest : public testing::TestWithParam<TLocationCase> {};

TEST_P(FavoritesLocationTest, ChoosesTheFile) {
  EXPECT_EQ(ChooseFavoritesFile(GetParam().Places), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(StartFolders, FavoritesLocationTest, testing::ValuesIn(LocationCases),
                         [](const testing::TestParamInfo<TLocationCase>& row) {
                           // GoogleTest builds the test name from this, so each row needs a unique
                           // name of letters and digits.
                           return std::string(row.param.Name);
                         });

// Puts the default back for the tests after it.
struct TChosenStoreReset {
  // A destructor does this so that the reset also happens when a test leaves early through an
  // exception.
  ~TChosenStoreReset() { UseFavoritesStore(""); }
};

TEST(ChosenFavoritesStore, AStoreWithoutAPathOpensAndSavesTheChosenFile) {
  TScratchFolder current, data;
  const std::filesystem::path previous = std::filesystem::current_path();
  // The current folder differs from the chosen one, so a store that fell back to its default would
  // leave an Images.xml here and fail the last check.
  std::filesystem::current_path(current.Path());
  TChosenStoreReset reset;
  UseFavoritesStore(data.File("Images.xml"));
  TFavoritesStore store;
  store.Open();
  store.AddCollection("chosen");
  store.Save();
  std::filesystem::current_path(previous);
  EXPECT_EQ(FavoritesStorePath(), data.File("Images.xml"));
  EXPECT_EQ(FolderEntries(data.Path()), std::vector<std::string>{"Images.xml"});
  EXPECT_TRUE(FolderEntries(current.Path()).empty());
}

TEST(ChosenFavoritesStore, TheEmptyChoiceIsImagesXmlInTheCurrentFolderAgain) {
  TChosenStoreReset reset;
  // A different choice comes first, so that the empty one has something to undo.
  UseFavoritesStore("/tmp/elsewhere.xml");
  UseFavoritesStore("");
  EXPECT_EQ(FavoritesStorePath(), (std::filesystem::current_path() / "Images.xml").string());
}

}  // namespace
