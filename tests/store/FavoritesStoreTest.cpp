// The favourites store on disk: its exact text, its operations, and saving
// that never loses the previous file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <limits>

#include "uFavoritesStore.h"
#include "uGenotypeText.h"
#include "uStoreTestSupport.h"

namespace {

// Drives the favourites store through real files. A typical test opens a store on a path in a
// scratch folder, changes it through the element handles it hands out, saves, and then compares
// the bytes on disk or opens the file again in a second store. Open comes before any other
// operation, and also when there is no file yet. Changes stay in memory until Save, so what a test
// expects on disk depends on where its saves stand. The fixture pins the decimal separator, since
// the exact text of the floats depends on it.
class FavoritesStoreTest : public testing::Test {
 protected:
  void SetUp() override { RegisterAllTransferFunctions(); }

  // The entry of the fixture file SmallStore.xml.
  std::unique_ptr<TGenotype> BlueWaves() {
    // The enabled links carry a plain fraction and a number that needs an exponent. The link that
    // is off is not written, so its 0.1 never shows up in the stored text.
    auto genotype = GenotypeFromText(Population, R"(
      I 0
      O 1 Gaussian
      H 2 Sigmoid 50
      C 0 : 0 -> 2 -1.25
      C 1 : 2 -> 1 2.5E-7
      C 2 : 0 -> 1 0.1 off
      depth 3)");
    // The text form gives a hidden node its YPos (the 50 above) but no XPos, so that is set by
    // hand. 0.25 is exact in binary and can be compared with ==.
    genotype->FindNode(2)->XPos = 0.25;
    // A whole number is written without a separator, which keeps it out of the replacements in the
    // comma test.
    genotype->Fitness = 2;
    return genotype;
  }

  // SmallStore.xml built through the store operations.
  void BuildSmallStore(TFavoritesStore& store) {
    // Callers pass a store that is not open yet; without a file behind it, it starts empty.
    store.Open();
    const TXmlNode landscapes = store.AddCollection("Landscapes");
    store.AddEntry(landscapes, "Blue waves", *BlueWaves(), true, false);
    // The collection stays without entries, so the fixture also covers an empty one. Its umlaut
    // exercises the conversion to the file's windows-1252 encoding.
    store.AddCollection("Späte Ideen");
  }

  std::string StorePath() const { return Folder.File("Images.xml"); }

  TTestPopulation Population;
  TScratchFolder Folder;
  TDecimalSeparatorPin Separator{'.'};
};

TEST_F(FavoritesStoreTest, TheSavedFileIsTheReadableLayout) {
  TFavoritesStore store(StorePath());
  BuildSmallStore(store);
  // Save returns the name under which an unreadable file was put aside; the empty text means that
  // there was none.
  EXPECT_EQ(store.Save(), "");
  // Comparing bytes also covers the line ends, the indentation and the encoding, which a
  // comparison of parsed XML would miss.
  EXPECT_EQ(ReadBytes(StorePath()), ReadBytes(TestDataFile("SmallStore.xml")));
}

TEST_F(FavoritesStoreTest, FloatsAreWrittenWithTheUsersSeparator) {
  // Takes over from the fixture's pin until the test ends, so both the writing and the reading
  // below run with a comma.
  TDecimalSeparatorPin comma(',');
  TFavoritesStore store(StorePath());
  BuildSmallStore(store);
  store.Save();
  std::string expected = ReadBytes(TestDataFile("SmallStore.xml"));
  // The angle brackets tie each search to a whole element value. Were one missing, find would
  // return npos and replace would throw, so a changed layout cannot slip through unnoticed.
  for (const auto& [stop, commaText] :
       {std::pair{">0.25<", ">0,25<"}, {">-1.25<", ">-1,25<"}, {">2.5E-7<", ">2,5E-7<"}})
    expected.replace(expected.find(stop), std::string(stop).size(), commaText);
  EXPECT_EQ(ReadBytes(StorePath()), expected);

  TFavoritesStore reopened(StorePath());
  reopened.Open();
  TGenotype genotype(&Population);
  reopened.LoadEntry(reopened.Entries(reopened.Collections()[0].Element)[0].Element, genotype);
  // Exact comparison is right here: the text written has to read back as the very same double.
  EXPECT_EQ(genotype.FindNode(2)->XPos, 0.25);
  EXPECT_EQ(genotype.ConnectList[0]->Weight, -1.25);
  EXPECT_EQ(genotype.ConnectList[1]->Weight, 2.5e-7);
}

TEST_F(FavoritesStoreTest, OpensTheFixtureWithItsNamesAndFlags) {
  TFavoritesStore store(TestDataFile("SmallStore.xml"));
  store.Open();
  const auto collections = store.Collections();
  ASSERT_EQ(collections.size(), 2u);
  EXPECT_EQ(collections[0].Name, "Landscapes");
  EXPECT_EQ(collections[1].Name, "Späte Ideen");
  EXPECT_TRUE(store.Entries(collections[1].Element).empty());
  const auto entries = store.Entries(collections[0].Element);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].Name, "Blue waves");
  EXPECT_TRUE(entries[0].Coords);
  EXPECT_FALSE(entries[0].PerlinNoise);
  EXPECT_FALSE(entries[0].UseColor) << "stored before colour was remembered, so grey";
  // Handles compare equal when they stand for the same element, so this shows that the lookup by
  // name reaches the entry that was listed.
  EXPECT_EQ(store.FindEntry(store.FindCollection("Landscapes"), "Blue waves"), entries[0].Element);
  // Entry names are matched with their letter case, although element names in the file are not.
  EXPECT_FALSE(store.FindEntry(collections[0].Element, "blue waves"));
}

// Use Color goes beside the input flags, only for a colour entry, so that a
// grey entry stays exactly as it always was; the genes read the same.
TEST_F(FavoritesStoreTest, UseColorIsStoredBesideTheInputFlagsAndReadBack) {
  TFavoritesStore store(StorePath());
  store.Open();
  const TXmlNode collection = store.AddCollection("Colours");
  // The three flags are Coords, PerlinNoise and UseColor, in that order. The third entry leaves
  // the last one out and gets grey.
  store.AddEntry(collection, "colour", *BlueWaves(), true, false, true);
  store.AddEntry(collection, "grey", *BlueWaves(), true, false, false);
  store.AddEntry(collection, "default", *BlueWaves(), false, true);
  store.Save();

  const std::string text = ReadBytes(StorePath());
  // One search across five lines fixes the order as well as the values: the flags follow the name,
  // and the genes start after them with Fitness.
  EXPECT_NE(text.find("      <Name>colour</Name>\r\n"
                      "      <Coords>True</Coords>\r\n"
                      "      <PerlinNoise>False</PerlinNoise>\r\n"
                      "      <UseColor>True</UseColor>\r\n"
                      "      <Fitness>2</Fitness>\r\n"),
            std::string::npos)
      << text;
  // The first and the last occurrence are the same place only if there is a single one. The search
  // above has already shown that there is at least one.
  EXPECT_EQ(text.find("<UseColor>"), text.rfind("<UseColor>")) << "a grey entry has the element";

  TFavoritesStore reopened(StorePath());
  reopened.Open();
  const auto entries = reopened.Entries(reopened.Collections()[0].Element);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_TRUE(entries[0].UseColor);
  EXPECT_FALSE(entries[1].UseColor);
  EXPECT_FALSE(entries[2].UseColor);
  TGenotype colour(&Population);
  TGenotype grey(&Population);
  reopened.LoadEntry(entries[0].Element, colour);
  reopened.LoadEntry(entries[1].Element, grey);
  // Colour belongs to the entry and not to the network, so the two genotypes must not differ.
  EXPECT_EQ(colour.AsText(), grey.AsText());
}

// The UseColor element as other programs or hands may have written it.
struct TUseColorCase {
  // Becomes part of the test's name, so it has to be unique and made of letters, digits or
  // underscores.
  const char* Label;
  // Pasted into the entry as it stands; empty means that the entry has no such element.
  const char* Element;
  bool UseColor;
};

// Adds the parameter to the existing fixture. Deriving from TestWithParam instead would bring in
// testing::Test a second time.
class FavoritesStoreUseColor : public FavoritesStoreTest,
                               public testing::WithParamInterface<TUseColorCase> {};

TEST_P(FavoritesStoreUseColor, ReadsAsABooleanThatDefaultsToGrey) {
  // The entry needs no nodes, because the test asks for its name and flags and never loads its
  // genes.
  WriteBytes(StorePath(), std::string("<Genotypes><Collection Name=\"C\">"
                                      "<Genotype MaxNodeDepth=\"0\"><Name>e</Name>"
                                      "<Coords>True</Coords><PerlinNoise>False</PerlinNoise>") +
                              GetParam().Element + "</Genotype></Collection></Genotypes>");
  TFavoritesStore store(StorePath());
  store.Open();
  const auto entries = store.Entries(store.Collections()[0].Element);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].UseColor, GetParam().UseColor);
  // An odd UseColor must not disturb the flags beside it.
  EXPECT_TRUE(entries[0].Coords);
}

// Letter case matters neither in the element's name nor in its value. Text that is no boolean
// reads as grey instead of raising an error, so one odd flag does not make the entry unusable.
INSTANTIATE_TEST_SUITE_P(
    Rows, FavoritesStoreUseColor,
    testing::Values(TUseColorCase{"Missing", "", false},
                    TUseColorCase{"True", "<UseColor>True</UseColor>", true},
                    TUseColorCase{"False", "<UseColor>False</UseColor>", false},
                    TUseColorCase{"Yes", "<UseColor>yes</UseColor>", true},
                    TUseColorCase{"LowerCaseName", "<usecolor>TRUE</usecolor>", true},
                    TUseColorCase{"Empty", "<UseColor/>", false},
                    TUseColorCase{"NoBoolean", "<UseColor>maybe</UseColor>", false}),
    [](const testing::TestParamInfo<TUseColorCase>& row) { return std::string(row.param.Label); });

TEST_F(FavoritesStoreTest, WithoutAFileTheStoreIsEmptyUntilTheFirstSave) {
  TFavoritesStore store(StorePath());
  store.Open();
  EXPECT_TRUE(store.Collections().empty());
  // Opening must not create the file; just looking at an empty store leaves no trace on disk.
  EXPECT_TRUE(FolderEntries(Folder.Path()).empty());
  store.AddCollection("First");
  store.Save();
  EXPECT_EQ(ReadBytes(StorePath()),
            "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n"
            "<Genotypes>\r\n"
            "  <Collection Name=\"First\"/>\r\n"
            "</Genotypes>\r\n");
  // The folder holds nothing else, so a save leaves no temporary file behind.
  EXPECT_EQ(FolderEntries(Folder.Path()), std::vector<std::string>{"Images.xml"});
}

TEST_F(FavoritesStoreTest, CollectionsOfOneNameAreSeparate) {
  TFavoritesStore store(StorePath());
  store.Open();
  const TXmlNode first = store.AddCollection("Same");
  const TXmlNode second = store.AddCollection("Same");
  store.AddEntry(second, "only in the second", *BlueWaves(), false, true);
  ASSERT_EQ(store.Collections().size(), 2u);
  // Of equal names the first in document order is found. The second can be reached through its
  // handle or its place in the list.
  EXPECT_EQ(store.FindCollection("Same"), first);
  // Deletion goes by handle and not by name, so the namesake keeps its entry. The handle must not
  // be used after this.
  store.Delete(first);
  store.Save();

  TFavoritesStore reopened(StorePath());
  reopened.Open();
  const auto collections = reopened.Collections();
  ASSERT_EQ(collections.size(), 1u);
  EXPECT_EQ(reopened.Entries(collections[0].Element)[0].Name, "only in the second");
  EXPECT_TRUE(reopened.Entries(collections[0].Element)[0].PerlinNoise);
}

TEST_F(FavoritesStoreTest, AMovedEntryBecomesTheLastOfItsNewCollection) {
  TFavoritesStore store(StorePath());
  store.Open();
  const TXmlNode source = store.AddCollection("Source");
  const TXmlNode target = store.AddCollection("Target");
  const TXmlNode moved = store.AddEntry(source, "moved", *BlueWaves(), true, false);
  store.AddEntry(source, "stays", *BlueWaves(), true, false);
  store.AddEntry(target, "was there", *BlueWaves(), true, false);
  store.MoveEntry(moved, target);
  store.Save();

  TFavoritesStore reopened(StorePath());
  reopened.Open();
  const auto collections = reopened.Collections();
  // Lists the entries afresh at every call, so the same lambda shows the order before and after
  // the second move.
  auto names = [&](TXmlNode collection) {
    std::vector<std::string> result;
    for (const TFavoriteEntry& entry : reopened.Entries(collection)) result.push_back(entry.Name);
    return result;
  };
  EXPECT_EQ(names(collections[0].Element), std::vector<std::string>{"stays"});
  // The extra parentheses keep the preprocessor from taking the comma inside the braces as a
  // separator between macro arguments.
  EXPECT_EQ(names(collections[1].Element), (std::vector<std::string>{"was there", "moved"}));
  // Dropping an entry on its own collection moves it to the end.
  reopened.MoveEntry(reopened.Entries(collections[1].Element)[0].Element, collections[1].Element);
  EXPECT_EQ(names(collections[1].Element), (std::vector<std::string>{"moved", "was there"}));
}

TEST_F(FavoritesStoreTest, RenamingAnEntryChangesOnlyItsName) {
  TFavoritesStore store(StorePath());
  BuildSmallStore(store);
  const std::string before = store.Document().SaveToText();
  const TXmlNode entry = store.Entries(store.Collections()[0].Element)[0].Element;
  store.RenameEntry(entry, "Grüne Wellen & mehr");
  std::string expected = before;
  // 10 is the length of "Blue waves". The saved text is windows-1252, where the umlaut is the
  // single byte FC, and the ampersand is escaped. The escape ends before the n, which is no hex
  // digit.
  expected.replace(expected.find("Blue waves"), 10, "Gr\xFCne Wellen &amp; mehr");
  EXPECT_EQ(store.Document().SaveToText(), expected);

  // An entry without a Name child gets one as its last child.
  TXmlNode(entry).RemoveChild(entry.FindChild("Name"));
  // An empty name is allowed, and the missing child is created even for it.
  store.RenameEntry(entry, "");
  EXPECT_EQ(entry.Child(entry.ChildCount() - 1).Name(), "Name");
  EXPECT_EQ(store.Entries(store.Collections()[0].Element)[0].Name, "");
  store.RenameCollection(store.Collections()[1].Element, "");
  EXPECT_EQ(store.Collections()[1].Name, "");
}

TEST_F(FavoritesStoreTest, ElementsTheStoreDoesNotKnowSurviveEverySave) {
  // Holds an unknown element under the root and another in a collection, an entry without flags,
  // and a collection whose tag is in lower case. The store has to list the last two and carry the
  // first two along.
  WriteBytes(StorePath(),
             "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n"
             "<Genotypes>\r\n"
             "  <Note Author=\"me\">keep this</Note>\r\n"
             "  <Collection Name=\"A\">\r\n"
             "    <Comment>and this</Comment>\r\n"
             "    <Genotype MaxNodeDepth=\"0\"><Name>no flags</Name></Genotype>\r\n"
             "  </Collection>\r\n"
             "  <collection Name=\"lower case\"/>\r\n"
             "</Genotypes>\r\n");
  TFavoritesStore store(StorePath());
  store.Open();
  ASSERT_EQ(store.Collections().size(), 2u);
  const TXmlNode a = store.Collections()[0].Element;
  const auto entries = store.Entries(a);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_FALSE(entries[0].Coords);
  EXPECT_FALSE(entries[0].PerlinNoise);
  store.AddEntry(a, "added", *BlueWaves(), true, true);
  store.Save();
  // The handle taken before the first save still works after it, so saving does not rebuild the
  // document.
  store.RenameCollection(a, "renamed");
  store.Save();
  store.Delete(store.Collections()[1].Element);
  // Removes the original entry of depth 0. That leaves the added one, of depth 3, directly behind
  // the comment, which is what the search below relies on.
  store.Delete(entries[0].Element);
  store.Save();

  const std::string text = ReadBytes(StorePath());
  EXPECT_NE(
      text.find("\r\n  <Note Author=\"me\">keep this</Note>\r\n  <Collection Name=\"renamed\">\r\n"
                "    <Comment>and this</Comment>\r\n    <Genotype MaxNodeDepth=\"3\">\r\n"),
      std::string::npos)
      << text;
  EXPECT_EQ(text.find("lower case"), std::string::npos);
}

TEST_F(FavoritesStoreTest, AnEntryThatCannotBeStoredAddsNothing) {
  TFavoritesStore store(StorePath());
  store.Open();
  const TXmlNode collection = store.AddCollection("C");
  auto genotype = BlueWaves();
  // Link 1 is enabled, so its weight would be written; a bad value on the link that is off would
  // not serve here.
  genotype->ConnectList[1]->Weight = std::numeric_limits<double>::quiet_NaN();
  EXPECT_THROW(store.AddEntry(collection, "bad", *genotype, true, false), EConvertError);
  // A failed add must not leave a half-filled entry, which the next save would put on disk.
  EXPECT_EQ(collection.ChildCount(), 0);
}

TEST_F(FavoritesStoreTest, AnUnreadableStoreIsKeptBesideTheNewOne) {
  // The tags are never closed, so parsing fails although the text begins like a store.
  const std::string garbage = "<Genotypes><Collection Name=\"lost?\">";
  WriteBytes(StorePath(), garbage);
  TFavoritesStore store(StorePath());
  EXPECT_THROW(store.Open(), EXmlError);
  EXPECT_EQ(store.UnreadableFile(), StorePath());
  // After the exception the store can still be used, as an empty one.
  EXPECT_TRUE(store.Collections().empty());
  // Opening leaves the unreadable file alone; it is moved by the first save.
  EXPECT_EQ(ReadBytes(StorePath()), garbage);

  store.AddCollection("new");
  const std::string keptAs = store.Save();
  ASSERT_NE(keptAs, "");
  // Searching backwards from position 0 can match only there, so this is a test for a prefix. The
  // rest of the name varies from run to run.
  EXPECT_EQ(keptAs.rfind(StorePath() + ".unreadable-", 0), 0u) << keptAs;
  EXPECT_EQ(store.KeptUnreadableAs(), keptAs);
  EXPECT_EQ(ReadBytes(keptAs), garbage);
  TFavoritesStore reopened(StorePath());
  reopened.Open();
  EXPECT_EQ(reopened.Collections().size(), 1u);
  // The file now on disk is the store's own, so a second save has nothing to put aside.
  EXPECT_EQ(store.Save(), "");
  EXPECT_EQ(FolderEntries(Folder.Path()).size(), 2u);
}

// What the windows tell the user about an unreadable file names the store's
// own file and what becomes of it, and after the save where it went.
TEST_F(FavoritesStoreTest, TheUserIsToldWhatBecomesOfAnUnreadableFile) {
  WriteBytes(StorePath(), "<Genotypes>");
  TFavoritesStore store(StorePath());
  EXPECT_THROW(store.Open(), EXmlError);
  // The date and time appear as placeholders because they are not known until the save.
  EXPECT_EQ(store.UnreadableFilePlan(),
            "The file is kept: the first save moves it aside as "
            "Images.xml.unreadable-<date>-<time> and starts a new store.");
  EXPECT_TRUE(store.FirstSaveStartsAnew());
  EXPECT_EQ(store.KeptUnreadableNote(), "");
  const std::string keptAs = store.Save();
  EXPECT_EQ(store.KeptUnreadableNote(),
            "The favourites file that could not be read has been kept as\n" + keptAs);
  store.Save();
  // The note speaks of the latest save, so the user is told once and not after each further save.
  EXPECT_EQ(store.KeptUnreadableNote(), "");
}

// Makes writing files fail for as long as it lives: through a read-only
// folder where that stops this process, otherwise (as root) through a file
// size limit, which stops even root.
class TFailingWrites {
 public:
  explicit TFailingWrites(const std::filesystem::path& folder) : FFolder(folder) {
    // Without write permission on the folder no file can be created in it, which is enough for an
    // ordinary user.
    chmod(FFolder.c_str(), 0555);
    const std::string probe = (FFolder / "probe").string();
    // Root ignores the folder's mode, so whether the mode works is tried out and not assumed.
    const int descriptor = open(probe.c_str(), O_WRONLY | O_CREAT, 0644);
    if (descriptor < 0) return;
    close(descriptor);
    unlink(probe.c_str());
    // The mode did not help, so it is taken back and the size limit does the work alone.
    chmod(FFolder.c_str(), 0755);
    getrlimit(RLIMIT_FSIZE, &FSavedLimit);
    rlimit limit = FSavedLimit;
    // Lower than any store saved under it: the XML declaration and the root's opening line already
    // take 60 bytes. Only the soft limit changes, so the destructor can raise it again.
    limit.rlim_cur = 64;
    // Going over the limit raises SIGXFSZ, which ends the process by default. When it is ignored,
    // the write fails with an error that the store can report.
    FSavedSignal = std::signal(SIGXFSZ, SIG_IGN);
    FLimited = setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  // Undoes whichever way was taken. The folder must be writable again before the scratch folder is
  // cleared, and the limit goes up before the signal gets its old handling back.
  ~TFailingWrites() {
    chmod(FFolder.c_str(), 0755);
    if (FLimited) setrlimit(RLIMIT_FSIZE, &FSavedLimit);
    if (FSavedSignal != SIG_ERR) std::signal(SIGXFSZ, FSavedSignal);
  }
  // A copy would restore the mode, the limit and the signal a second time, and too early.
  TFailingWrites(const TFailingWrites&) = delete;
  TFailingWrites& operator=(const TFailingWrites&) = delete;

 private:
  std::filesystem::path FFolder;
  rlimit FSavedLimit{};
  bool FLimited = false;
  // SIG_ERR marks that the handling was never changed, so the destructor leaves it alone.
  void (*FSavedSignal)(int) = SIG_ERR;
};

TEST_F(FavoritesStoreTest, AFailedSaveLeavesThePreviousFileIntact) {
  TFavoritesStore store(StorePath());
  BuildSmallStore(store);
  store.Save();
  const std::string saved = ReadBytes(StorePath());
  // Makes the store in memory differ from the file, so that an overwritten file would show.
  store.AddCollection("not saved");
  {
    // Lives in a block of its own, so that writing works again before the files are checked.
    TFailingWrites failing(Folder.Path());
    try {
      store.Save();
      ADD_FAILURE() << "the save did not fail";
    } catch (const EXmlError& error) {
      EXPECT_NE(std::string(error.what()).find(Folder.Path().string()), std::string::npos)
          << error.what();
    }
  }
  EXPECT_EQ(ReadBytes(StorePath()), saved);
  EXPECT_EQ(FolderEntries(Folder.Path()), std::vector<std::string>{"Images.xml"});
  // The change is still in memory, so the user can try the save again.
  EXPECT_EQ(store.Collections().back().Name, "not saved");
}

TEST_F(FavoritesStoreTest, ASaveIntoAFolderThatIsAFileFails) {
  WriteBytes(Folder.File("plain"), "");
  TFavoritesStore store(Folder.File("plain") + "/Images.xml");
  // Opening succeeds, as there is simply no store at that path; the trouble shows up at the save.
  store.Open();
  EXPECT_THROW(store.Save(), EXmlError);
}

TEST_F(FavoritesStoreTest, TheSaveKeepsTheFilesPermissions) {
  TFavoritesStore store(StorePath());
  BuildSmallStore(store);
  store.Save();
  // Differs from the 0644 that a new file usually gets, so a save that replaced the file without
  // carrying its mode over would be noticed.
  chmod(StorePath().c_str(), 0640);
  store.Save();
  struct stat status {};
  stat(StorePath().c_str(), &status);
  // The mask drops the file type bits that st_mode also holds.
  EXPECT_EQ(status.st_mode & 0777, 0640u);
}

TEST_F(FavoritesStoreTest, TheDefaultStoreIsImagesXmlInTheCurrentDirectory) {
  const std::filesystem::path previous = std::filesystem::current_path();
  // The current directory belongs to the whole process, so it is put back before the checks and
  // before the scratch folder goes away.
  std::filesystem::current_path(Folder.Path());
  TFavoritesStore store;
  store.Open();
  store.AddCollection("here");
  store.Save();
  std::filesystem::current_path(previous);
  EXPECT_EQ(std::filesystem::path(FavoritesStorePath()).filename(), "Images.xml");
  EXPECT_EQ(FolderEntries(Folder.Path()), std::vector<std::string>{"Images.xml"});
}

}  // namespace
