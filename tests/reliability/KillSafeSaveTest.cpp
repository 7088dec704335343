// The program's files survive a save that is killed at any moment, a full
// file system, a read-only folder and a file size limit: the file under the
// chosen name is always the previous one or a complete new one. The
// favourites store also reads back as one of the two versions and leaves no
// temporary file behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <random>
#include <thread>

#include "uFavoritesStore.h"
#include "uFitnessReport.h"
#include "uGenotypeText.h"
#include "uHostileFolders.h"
#include "uImageFiles.h"
#include "uNEATStrFunctions.h"
#include "uTransferFunctionClasses.h"

namespace {

using namespace std::chrono;

// Something that writes one of two versions of a file.
class TVersionWriter {
 public:
  virtual ~TVersionWriter() = default;
  // Version 0 or 1 to FileName; throws when the file cannot be written.
  virtual void Write(int version, const std::string& fileName) = 0;
  // Checks that the file, which holds Version, reads as that version.
  virtual void CheckReadsAs(int /*version*/, const std::string& /*fileName*/) {}
  // Whether the writer removes what a killed write left behind.
  virtual bool CleansUpAfterKills() const { return false; }
};

// ---------------------------------------------------------------------------
// The favourites store: hundreds of entries of grown networks; the new
// version adds an entry and renames another, as the favourites browser does.

// A population of image networks, bred for a while so that they have
// grown hidden nodes and links as favourites do.
void BreedImageNetworks(TNEATPopulation& population, int count) {
  population.PopulationSize = count;
  population.InputNodeCount = 4;
  population.ConnectionAddChance = 0.3;
  population.ConnectionSplitChance = 0.3;
  population.OnCalculateFitness = [](TNEATPopulation&, TGenotype& genotype) {
    return 1.0 + genotype.GetSize() % 7 + 0.5 * genotype.GetHiddenNodeCount();
  };
  population.CreateInitialPopulation();
  for (int generation = 0; generation < 10; ++generation) {
    population.EvaluateGeneration();
    population.BreedNextGeneration();
  }
}

// Both versions of the store, made once: EntryCount entries, then one
// entry renamed and one added, as the favourites browser would.
const std::array<std::string, 2>& StoreVersions() {
  constexpr int EntryCount = 200;
  static const std::array<std::string, 2> versions = [] {
    RegisterAllTransferFunctions();
    SetDecimalSeparator('.');
    TTestPopulation population;
    const TSeededRandom seeded(EntryCount);
    BreedImageNetworks(population, EntryCount + 1);
    TFavoritesStore store;
    store.Document().CreateRoot("Genotypes");
    TXmlNode collection;
    TXmlNode renamed;
    for (int i = 0; i < EntryCount; ++i) {
      if (i % 50 == 0) collection = store.AddCollection(Format("Collection %d", i / 50));
      const TXmlNode entry = store.AddEntry(collection, Format("Image %d", i),
                                            *(*population.Genotypes)[i], i % 3 != 0, i % 4 == 0);
      if (i == EntryCount / 2) renamed = entry;
    }
    std::array<std::string, 2> texts;
    texts[0] = store.Document().SaveToText();
    store.RenameEntry(renamed, "Renamed image");
    store.AddEntry(collection, "Added image", *(*population.Genotypes)[EntryCount], true, false);
    texts[1] = store.Document().SaveToText();
    return texts;
  }();
  return versions;
}

std::size_t EntryCount(const TFavoritesStore& store) {
  std::size_t entries = 0;
  for (const TFavoriteCollection& collection : store.Collections())
    entries += store.Entries(collection.Element).size();
  return entries;
}

class TStoreWriter : public TVersionWriter {
 public:
  TStoreWriter() {
    for (int version = 0; version < 2; ++version) {
      FTexts[version] = StoreVersions()[static_cast<std::size_t>(version)];
      TFavoritesStore store;
      store.Document().LoadFromText(FTexts[version], "version");
      FEntryCounts[version] = EntryCount(store);
    }
  }
  void Write(int version, const std::string& fileName) override {
    if (!FStores[version] || FStores[version]->Path() != fileName) {
      FStores[version] = std::make_unique<TFavoritesStore>(fileName);
      FStores[version]->Document().LoadFromText(FTexts[version], "version");
    }
    FStores[version]->Save();
  }
  void CheckReadsAs(int version, const std::string& fileName) override {
    TFavoritesStore store(fileName);
    ASSERT_NO_THROW(store.Open());
    EXPECT_EQ(store.Document().SaveToText(), FTexts[version]);
    EXPECT_EQ(EntryCount(store), FEntryCounts[version]);
  }
  bool CleansUpAfterKills() const override { return true; }

 private:
  std::string FTexts[2];
  std::size_t FEntryCounts[2] = {0, 0};
  std::unique_ptr<TFavoritesStore> FStores[2];
};

// ---------------------------------------------------------------------------
// Image export and the monitor's report

TPixelBuffer Picture(int width, int height, std::uint32_t seed) {
  TPixelBuffer bitmap(width, height);
  std::mt19937 random(seed);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      bitmap.SetPixel(
          x, y,
          Color32(static_cast<std::uint8_t>(x + random() % 32), static_cast<std::uint8_t>(y * 2),
                  static_cast<std::uint8_t>(random())));
  return bitmap;
}

class TImageWriter : public TVersionWriter {
 public:
  TImageWriter() : FPictures{Picture(240, 180, 1), Picture(320, 240, 2)} {}
  void Write(int version, const std::string& fileName) override {
    SaveImage(FPictures[version], fileName);
  }

 private:
  TPixelBuffer FPictures[2];
};

class TReportWriter : public TVersionWriter {
 public:
  TReportWriter() {
    for (int version = 0; version < 2; ++version)
      for (int run = 0; run < 2000 + 1000 * version; ++run)
        FLines[version].push_back(FormatTabbed("%d|%d|%f|%d", run, run % 37, run * 0.25, version));
  }
  void Write(int version, const std::string& fileName) override {
    SaveReport(FLines[version], fileName);
  }

 private:
  std::vector<std::string> FLines[2];
};

struct TWriterCase {
  const char* Name;
  const char* FileName;
  std::function<std::unique_ptr<TVersionWriter>()> Make;
};

void PrintTo(const TWriterCase& writer, std::ostream* stream) {
  *stream << writer.Name;
}

const TWriterCase WriterCases[] = {
    {"FavoritesStore", "Images.xml", [] { return std::make_unique<TStoreWriter>(); }},
    {"JpegImage", "picture.jpg", [] { return std::make_unique<TImageWriter>(); }},
    {"PngImage", "picture.png", [] { return std::make_unique<TImageWriter>(); }},
    {"BmpImage", "picture.bmp", [] { return std::make_unique<TImageWriter>(); }},
    {"Report", "report.txt", [] { return std::make_unique<TReportWriter>(); }},
};

std::string WriterName(const ::testing::TestParamInfo<TWriterCase>& info) {
  return info.param.Name;
}

// The bytes of both versions, as a write in a quiet folder leaves them.
void ReferenceBytes(TVersionWriter& writer, const std::string& fileName, std::string (&bytes)[2]) {
  TScratchFolder folder;
  const std::string path = folder.File(std::filesystem::path(fileName).filename());
  for (int version = 0; version < 2; ++version) {
    writer.Write(version, path);
    bytes[version] = ReadBytes(path);
  }
}

int VersionOf(const std::string& bytes, const std::string (&versions)[2]) {
  if (bytes == versions[0]) return 0;
  if (bytes == versions[1]) return 1;
  return -1;
}

// ---------------------------------------------------------------------------
// Killing a writer

// The average time of one write.
microseconds WriteTime(TVersionWriter& writer, const std::string& fileName) {
  constexpr int Writes = 6;
  const auto start = steady_clock::now();
  for (int i = 0; i < Writes; ++i) writer.Write(i % 2, fileName);
  return duration_cast<microseconds>(steady_clock::now() - start) / Writes;
}

// A child writes the two versions by turns until it is killed with SIGKILL
// Delay after its first write. False when it stopped by itself (a write
// failed).
bool KillWriterAfter(TVersionWriter& writer, const std::string& fileName, microseconds delay) {
  int started[2];
  if (pipe(started) != 0) return false;
  const pid_t child = fork();
  if (child == 0) {
    close(started[0]);
    for (int version = 1, writes = 0;; version ^= 1, ++writes) {
      // Once the first write is done, the child runs at its usual pace.
      if (writes == 1 && write(started[1], "s", 1) != 1) _exit(3);
      try {
        writer.Write(version, fileName);
      } catch (...) {
        _exit(2);
      }
    }
  }
  close(started[1]);
  char signal = 0;
  const bool childStarted = child > 0 && read(started[0], &signal, 1) == 1;
  close(started[0]);
  if (!childStarted) return false;
  std::this_thread::sleep_for(delay);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

class KillSafeSave : public ::testing::TestWithParam<TWriterCase> {};

TEST_P(KillSafeSave, AHundredKillsLeaveTheOldOrTheNewFile) {
  constexpr int Kills = 100;
  const auto writer = GetParam().Make();
  std::string versions[2];
  ReferenceBytes(*writer, GetParam().FileName, versions);
  TScratchFolder folder;
  const std::string path = folder.File(GetParam().FileName);
  const microseconds writeTime = WriteTime(*writer, path);

  const std::uint32_t seed = std::random_device{}();
  SCOPED_TRACE(::testing::Message()
               << "seed " << seed << ", one write takes " << writeTime.count() << " us");
  std::mt19937 random(seed);
  // Kills at any moment of the next two or three writes.
  std::uniform_int_distribution<long long> delays(0, writeTime.count() * 5 / 2);
  int interruptedWrites = 0;
  int seen[2] = {0, 0};
  std::vector<std::string> leftovers = FolderEntries(folder.Path());
  for (int kill = 0; kill < Kills; ++kill) {
    SCOPED_TRACE(::testing::Message() << "kill " << kill + 1);
    ASSERT_TRUE(KillWriterAfter(*writer, path, microseconds(delays(random))))
        << "the writing child stopped by itself";
    const int version = VersionOf(ReadBytes(path), versions);
    ASSERT_NE(version, -1) << GetParam().FileName << " is neither the old nor the new file";
    ++seen[version];
    const std::vector<std::string> entries = FolderEntries(folder.Path());
    if (entries != leftovers) ++interruptedWrites;
    writer->CheckReadsAs(version, path);
    if (writer->CleansUpAfterKills()) {
      ASSERT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{GetParam().FileName})
          << "a temporary file stays after reopening";
    }
    leftovers = FolderEntries(folder.Path());
  }
  RecordProperty("WriteMicroseconds", static_cast<int>(writeTime.count()));
  RecordProperty("FileBytes", static_cast<int>(versions[1].size()));
  RecordProperty("InterruptedWrites", interruptedWrites);
  RecordProperty("OldVersions", seen[0]);
  RecordProperty("NewVersions", seen[1]);
  // Otherwise no kill hit a write, and the test has shown nothing.
  EXPECT_GT(interruptedWrites, 0);
}

INSTANTIATE_TEST_SUITE_P(Writers, KillSafeSave, ::testing::ValuesIn(WriterCases), WriterName);

// ---------------------------------------------------------------------------
// Writing where it cannot succeed

struct THostileCase {
  TWriterCase Writer;
  THostility Hostility;
};

std::vector<THostileCase> HostileCases() {
  std::vector<THostileCase> cases;
  for (const TWriterCase& writer : WriterCases)
    for (const THostility hostility : {hoFullFileSystem, hoReadOnlyFolder, hoFileSizeLimit})
      cases.push_back({writer, hostility});
  return cases;
}

void PrintTo(const THostileCase& hostileCase, std::ostream* stream) {
  *stream << hostileCase.Writer.Name << " in " << HostilityName(hostileCase.Hostility);
}

class FailingSave : public ::testing::TestWithParam<THostileCase> {};

TEST_P(FailingSave, IsReportedAndLeavesThePreviousFileAlone) {
  const TWriterCase& writerCase = GetParam().Writer;
  const auto writer = writerCase.Make();
  THostileFolder folder(GetParam().Hostility);
  const std::string path = (folder.Path() / writerCase.FileName).string();
  writer->Write(0, path);
  const std::string previous = ReadBytes(path);
  if (!folder.Arm()) GTEST_SKIP() << folder.WhyUnavailable();

  try {
    writer->Write(1, path);
    ADD_FAILURE() << "the save did not report the failure";
  } catch (const std::exception& error) {
    EXPECT_NE(std::string(error.what()).find(writerCase.FileName), std::string::npos)
        << "the message does not name the file: " << error.what();
  }
  EXPECT_EQ(ReadBytes(path), previous);
  EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{writerCase.FileName});
}

std::string HostileCaseName(const ::testing::TestParamInfo<THostileCase>& info) {
  return std::string(info.param.Writer.Name) + "_" + HostilityName(info.param.Hostility);
}

INSTANTIATE_TEST_SUITE_P(Writers, FailingSave, ::testing::ValuesIn(HostileCases()),
                         HostileCaseName);

}  // namespace
