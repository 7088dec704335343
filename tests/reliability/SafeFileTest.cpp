// What every writer of a file the user keeps (the favourites store, an
// exported image, the fitness report) guarantees beyond surviving a kill:
// the file keeps its mode, a link stays a link, any name the folder allows
// saves, a FIFO or device is written as it is (the favourites store refuses
// them), and what a killed save left is cleaned up by the next save.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "uFavoritesStore.h"
#include "uFitnessReport.h"
#include "uHostileFolders.h"
#include "uImageFiles.h"
#include "uSafeFile.h"

namespace {

namespace fs = std::filesystem;

struct TSafeWriterCase {
  const char* Name;
  const char* Extension;
  // Writes version 0 or 1 of the file.
  std::function<void(int version, const std::string& fileName)> Write;
  // Is no stream: a FIFO or a device is refused, not written.
  bool OnlyRegularFiles = false;
};

void PrintTo(const TSafeWriterCase& writer, std::ostream* stream) {
  *stream << writer.Name;
}

void WriteStore(int version, const std::string& fileName) {
  TFavoritesStore store(fileName);
  store.Document().CreateRoot("Genotypes");
  store.AddCollection(version == 0 ? "First" : "Second version");
  store.Save();
}

void WriteImage(int version, const std::string& fileName) {
  TPixelBuffer bitmap(8 + 8 * version, 6);
  bitmap.Clear(Color32(10, static_cast<std::uint8_t>(100 * version), 200));
  SaveImage(bitmap, fileName);
}

void WriteReport(int version, const std::string& fileName) {
  SaveReport({"Report", version == 0 ? "first" : "second version"}, fileName);
}

const TSafeWriterCase SafeWriters[] = {
    {"FavoritesStore", ".xml", WriteStore, true},
    {"PngImage", ".png", WriteImage},
    {"BmpImage", ".bmp", WriteImage},
    {"Report", ".txt", WriteReport},
};

mode_t ModeOf(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return 0;
  return status.st_mode & 07777;
}

// The process's umask as the kernel reports it, read without changing it.
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Umask:", 0) == 0)
      return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
  return 022;
}

class SafeWriterTest : public testing::TestWithParam<TSafeWriterCase> {
 protected:
  void SetUp() override {
    for (int version = 0; version < 2; ++version) {
      const std::string path = Reference.File(std::string("reference") + GetParam().Extension);
      GetParam().Write(version, path);
      Bytes[version] = ReadBytes(path);
    }
    ASSERT_NE(Bytes[0], Bytes[1]);
  }
  std::string File(const std::string& stem) const {
    return Folder.File(stem + GetParam().Extension);
  }
  std::string Name(const std::string& stem) const { return stem + GetParam().Extension; }

  TScratchFolder Reference;
  TScratchFolder Folder;
  std::string Bytes[2];
};

TEST_P(SafeWriterTest, AReplacedFileKeepsItsModeAndANewOneHonoursTheUmask) {
  const std::string path = File("kept");
  GetParam().Write(0, path);
  EXPECT_EQ(ModeOf(path), 0666 & ~CurrentUmask());
  for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0604}}) {
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    GetParam().Write(1, path);
    EXPECT_EQ(ModeOf(path), mode) << std::oct << mode;
    EXPECT_EQ(ReadBytes(path), Bytes[1]);
  }
}

TEST_P(SafeWriterTest, ANameAsLongAsTheFolderAllowsSaves) {
  const std::string stem(250 - std::string(GetParam().Extension).size(), 'n');
  const std::string path = File(stem);
  ASSERT_EQ(fs::path(path).filename().string().size(), 250u);
  GetParam().Write(0, path);
  GetParam().Write(1, path);
  EXPECT_EQ(ReadBytes(path), Bytes[1]);
  EXPECT_EQ(FolderEntries(Folder.Path()), std::vector<std::string>{Name(stem)});
}

TEST_P(SafeWriterTest, SavingThroughALinkReplacesTheFileItPointsTo) {
  fs::create_directory(Folder.Path() / "real");
  const std::string target = (Folder.Path() / "real" / Name("file")).string();
  GetParam().Write(0, target);
  // Relative links, one pointing at another, as a user makes them.
  fs::create_symlink("real/" + Name("file"), Folder.Path() / Name("first"));
  fs::create_symlink(Name("first"), Folder.Path() / Name("link"));
  const std::string link = File("link");
  GetParam().Write(1, link);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fs::is_symlink(File("first")));
  EXPECT_EQ(ReadBytes(target), Bytes[1]);
  EXPECT_EQ(FolderEntries(Folder.Path() / "real"), std::vector<std::string>{Name("file")});

  // A link whose file does not exist yet gets it.
  fs::create_symlink("real/" + Name("new"), Folder.Path() / Name("dangling"));
  GetParam().Write(0, File("dangling"));
  EXPECT_TRUE(fs::is_symlink(File("dangling")));
  EXPECT_EQ(ReadBytes((Folder.Path() / "real" / Name("new")).string()), Bytes[0]);
}

TEST_P(SafeWriterTest, AFifoOrADeviceIsWrittenAsItIs) {
  const std::string fifo = File("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  if (GetParam().OnlyRegularFiles) {
    // A FIFO would hold the program until something reads it, and a device
    // would swallow the favourites: both are refused before anything is
    // opened for writing.
    EXPECT_THROW(GetParam().Write(0, fifo), std::exception);
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(FolderEntries(Folder.Path()), std::vector<std::string>{Name("pipe")});
    EXPECT_THROW(GetParam().Write(1, "/dev/null"), std::exception);
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    return;
  }
  std::string received;
  std::thread reader([&] { received = ReadBytes(fifo); });
  GetParam().Write(0, fifo);
  reader.join();
  EXPECT_EQ(received, Bytes[0]);
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(FolderEntries(Folder.Path()), std::vector<std::string>{Name("pipe")});

  EXPECT_NO_THROW(GetParam().Write(1, "/dev/null"));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// A save stopped dead just before its rename, as a kill would stop it.
void SaveKilledBeforeRename(const TSafeWriterCase& writer, const std::string& path) {
  const pid_t child = fork();
  if (child == 0) {
    SetSafeFileFaultHook([](TSafeFileStage stage, const std::string&) {
      if (stage == TSafeFileStage::sfsBeforeRename) _exit(0);
    });
    try {
      writer.Write(1, path);
    } catch (...) {
    }
    _exit(1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save was not stopped";
}

pid_t FinishedProcess() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

TEST_P(SafeWriterTest, TheNextSaveRemovesWhatKilledSavesLeft) {
  for (const std::string& stem : {std::string("short"), std::string(240, 'l')}) {
    const std::string path = File(stem);
    GetParam().Write(0, path);
    SaveKilledBeforeRename(GetParam(), path);
    SaveKilledBeforeRename(GetParam(), path);
    // The second killed save took away what the first left, and left its own.
    EXPECT_EQ(FolderEntries(Folder.Path()).size(), 2u);
    EXPECT_EQ(ReadBytes(path), Bytes[0]);
    // The naming of earlier versions' image saves.
    std::ofstream(Folder.Path() /
                  ("." + Name(stem) + "." + std::to_string(FinishedProcess()) + "-0.tmp"))
        << "left by a killed save";
    GetParam().Write(1, path);
    EXPECT_EQ(FolderEntries(Folder.Path()), std::vector<std::string>{Name(stem)});
    EXPECT_EQ(ReadBytes(path), Bytes[1]);
    fs::remove(path);
  }
}

INSTANTIATE_TEST_SUITE_P(Writers, SafeWriterTest, testing::ValuesIn(SafeWriters),
                         [](const testing::TestParamInfo<TSafeWriterCase>& test) {
                           return test.param.Name;
                         });

// ---------------------------------------------------------------------------
// The first save over an unreadable store keeps the unreadable file under a
// second name before the new store takes the real one, so that a kill at
// any moment leaves the unreadable file under "Images.xml", or the new store
// there and the unreadable one kept.

constexpr const char* DamagedStore = "<Genotypes><Collection Name=\"half";

struct TDamagedStoreStop {
  const char* Name;
  TSafeFileStage Stage;
  // What "Images.xml" holds after the stop.
  bool NewStoreInPlace;
};

class DamagedStoreSave : public testing::TestWithParam<TDamagedStoreStop> {};

std::vector<std::string> KeptCopies(const fs::path& folder) {
  std::vector<std::string> kept;
  for (const std::string& name : FolderEntries(folder))
    if (name.rfind("Images.xml.unreadable-", 0) == 0) kept.push_back(name);
  return kept;
}

TEST_P(DamagedStoreSave, AKillAtAnyMomentLosesNeitherFile) {
  TScratchFolder folder;
  const std::string path = folder.File("Images.xml");
  std::ofstream(path, std::ios::binary) << DamagedStore;
  const pid_t child = fork();
  if (child == 0) {
    const TSafeFileStage stopAt = GetParam().Stage;
    SetSafeFileFaultHook([stopAt, path](TSafeFileStage stage, const std::string& target) {
      if (stage == stopAt && target == path) _exit(0);
    });
    TFavoritesStore store(path);
    try {
      store.Open();
    } catch (const EXmlError&) {
    }
    store.AddCollection("Added after the damage");
    try {
      store.Save();
    } catch (...) {
    }
    _exit(1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save was not stopped";

  ASSERT_TRUE(fs::exists(path)) << "no Images.xml after the kill";
  const std::vector<std::string> kept = KeptCopies(folder.Path());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(ReadBytes(folder.File(kept[0])), DamagedStore);
  TFavoritesStore reopened(path);
  if (GetParam().NewStoreInPlace) {
    ASSERT_NO_THROW(reopened.Open());
    EXPECT_TRUE(reopened.FindCollection("Added after the damage"));
  } else {
    EXPECT_EQ(ReadBytes(path), DamagedStore);
    // Still unreadable: the next start says so again, and its first save
    // keeps the file once more.
    EXPECT_THROW(reopened.Open(), EXmlError);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Stops, DamagedStoreSave,
    testing::Values(TDamagedStoreStop{"BeforeTheRename", TSafeFileStage::sfsBeforeRename, false},
                    TDamagedStoreStop{"AfterTheRename", TSafeFileStage::sfsAfterRename, true}),
    [](const testing::TestParamInfo<TDamagedStoreStop>& test) { return test.param.Name; });

TEST(DamagedStoreSave, AFailedSaveLeavesTheUnreadableFileAloneAndTriesAgain) {
  TScratchFolder folder;
  const std::string path = folder.File("Images.xml");
  std::ofstream(path, std::ios::binary) << DamagedStore;
  TFavoritesStore store(path);
  EXPECT_THROW(store.Open(), EXmlError);
  store.AddCollection("Added after the damage");
  SetSafeFileFaultHook([](TSafeFileStage stage, const std::string&) {
    if (stage == TSafeFileStage::sfsBeforeRename) throw ESafeFileError("injected failure", 0);
  });
  EXPECT_THROW(store.Save(), EXmlError);
  SetSafeFileFaultHook(nullptr);
  EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"Images.xml"});
  EXPECT_EQ(ReadBytes(path), DamagedStore);

  const std::string keptAs = store.Save();
  EXPECT_EQ(KeptCopies(folder.Path()), std::vector<std::string>{fs::path(keptAs).filename()});
  EXPECT_EQ(ReadBytes(keptAs), DamagedStore);
  TFavoritesStore reopened(path);
  ASSERT_NO_THROW(reopened.Open());
  EXPECT_TRUE(reopened.FindCollection("Added after the damage"));
}

}  // namespace
