// Every input the store, history and picture fuzzers start from or once failed on, run
// through the fuzzers' own code with the normal build: fuzz/corpus/ holds the seeds,
// fuzz/regressions/ the inputs of every fault found and fixed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "uFileBytes.h"
#include "uHistoryFuzzTargets.h"
#include "uPictureFuzzTargets.h"
#include "uStoreFuzzTargets.h"

namespace {

namespace fs = std::filesystem;

// Runs each stored input file through the reader its folder is paired with. The table at the end
// pairs folders with readers, and each pair becomes one test case. That case lists the folder's
// files, loads each one's bytes and hands them to the reader picked by this enum, where an
// exception counts as a failure.
enum class TReader { StoreBytes, GeneratedStore, History, Pictures };

struct TInputFolder {
  const char* Folder;
  TReader Reader;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TInputFolder.
void PrintTo(const TInputFolder& folder, std::ostream* stream) {
  *stream << folder.Folder;
}

// Subfolders are not entered, and names starting with a dot are skipped, so a placeholder such as
// .gitkeep is not taken for an input.
std::vector<fs::path> FilesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file() && entry.path().filename().string().front() != '.')
      files.push_back(entry.path());
  // directory_iterator gives no fixed order; sorting keeps runs and their failure lists
  // comparable.
  std::sort(files.begin(), files.end());
  return files;
}

class FuzzInputs : public ::testing::TestWithParam<TInputFolder> {};

TEST_P(FuzzInputs, PassEveryCheck) {
  const fs::path folder = fs::path(VISARO_FUZZ_FOLDER) / GetParam().Folder;
  const std::vector<fs::path> files = FilesIn(folder);
  // Without this an empty folder would pass, since the loop below would check nothing.
  EXPECT_FALSE(files.empty()) << folder << " has no inputs";
  for (const fs::path& file : files) {
    const std::string bytes = ReadBytes(file);
    try {
      switch (GetParam().Reader) {
        case TReader::StoreBytes:
          ReadStoreBytes(bytes);
          break;
        case TReader::GeneratedStore:
          ReadGeneratedStore(bytes);
          break;
        case TReader::History:
          ReadHistoryBytes(bytes);
          break;
        case TReader::Pictures:
          ReadPictureBytes(bytes);
          break;
      }
    } catch (const std::exception& error) {
      // Catching per file lets the remaining files still run. A structure input is only the
      // generator's raw material, so the store text is generated again from the same bytes to make
      // the failure readable.
      ADD_FAILURE() << file.filename() << ": " << error.what()
                    << (GetParam().Reader == TReader::GeneratedStore
                            ? "\nThe store it stands for:\n" + GenerateStore(bytes).Text
                            : std::string());
    }
  }
}

// Test names may not contain a slash: "corpus/bytes" becomes "corpus_bytes", which stays distinct
// from "regressions_bytes".
std::string FolderName(const ::testing::TestParamInfo<TInputFolder>& info) {
  std::string name = info.param.Folder;
  std::replace(name.begin(), name.end(), '/', '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(
    Folders, FuzzInputs,
    ::testing::Values(TInputFolder{"corpus/bytes", TReader::StoreBytes},
                      TInputFolder{"corpus/structure", TReader::GeneratedStore},
                      TInputFolder{"corpus/history", TReader::History},
                      TInputFolder{"corpus/pictures", TReader::Pictures},
                      TInputFolder{"regressions/bytes", TReader::StoreBytes},
                      TInputFolder{"regressions/structure", TReader::GeneratedStore},
                      TInputFolder{"regressions/history", TReader::History}),
    FolderName);

}  // namespace
