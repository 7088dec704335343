// Writing the report file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "uFitnessReport.h"

namespace {

namespace fs = std::filesystem;

class ReportFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Folder = fs::temp_directory_path() /
             ("visaro-report-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
              "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(Folder);
    fs::create_directories(Folder);
  }
  void TearDown() override { fs::remove_all(Folder); }

  static std::string Contents(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
  }
  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Folder))
      names.push_back(entry.path().filename().string());
    return names;
  }

  fs::path Folder;
};

TEST_F(ReportFileTest, EveryLineEndsWithCarriageReturnAndLineFeed) {
  const fs::path file = Folder / "report.txt";
  SaveReport({"", "Result\tFin.Gen", "Won\t12"}, file.string());
  EXPECT_EQ(Contents(file), "\r\nResult\tFin.Gen\r\nWon\t12\r\n");
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"report.txt"});
}

TEST_F(ReportFileTest, LongestNameTheFolderTakes) {
  const std::string name = std::string(251, 'r') + ".txt";
  SaveReport({"line"}, (Folder / name).string());
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{name});
}

TEST_F(ReportFileTest, ReplacesAnExistingFile) {
  const fs::path file = Folder / "report.txt";
  std::ofstream(file) << "an older and much longer report that must not show through";
  SaveReport({"new"}, file.string());
  EXPECT_EQ(Contents(file), "new\r\n");
}

TEST_F(ReportFileTest, FailureNamesTheFileAndKeepsTheOldOne) {
  const fs::path missingFolder = Folder / "missing" / "report.txt";
  try {
    SaveReport({"line"}, missingFolder.string());
    FAIL() << "no error for a missing folder";
  } catch (const EReportFileError& error) {
    EXPECT_NE(std::string(error.what()).find(missingFolder.string()), std::string::npos);
    EXPECT_NE(std::string(error.what()).find("No such file or directory"), std::string::npos);
  }

  // A folder in the way of the rename: the write succeeds, the rename fails.
  const fs::path blocked = Folder / "blocked";
  fs::create_directories(blocked / "inside");
  EXPECT_THROW(SaveReport({"line"}, blocked.string()), EReportFileError);
  EXPECT_TRUE(fs::is_directory(blocked / "inside"));
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"blocked"});
}

TEST(ReportDateTest, DateAndTimeAreShown) {
  const std::string text = LocalDateTimeText();
  EXPECT_GE(text.size(), 8u);
  EXPECT_NE(text.find(':'), std::string::npos);
}

}  // namespace
