// Writing the report file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "uFileBytes.h"
#include "uFitnessReport.h"
#include "uScratchFolder.h"

namespace {

namespace fs = std::filesystem;

class ReportFileTest : public ::testing::Test {
 protected:
  TScratchFolder Scratch;
  // Scratch has to be declared first, because this initialiser asks it for the path.
  fs::path Folder = Scratch.Path();
};

TEST_F(ReportFileTest, EveryLineEndsWithCarriageReturnAndLineFeed) {
  const fs::path file = Folder / "report.txt";
  SaveReport({"", "Result\tFin.Gen", "Won\t12"}, file.string());
  // The empty first element becomes a bare line end, and the last line gets one too.
  EXPECT_EQ(ReadBytes(file), "\r\nResult\tFin.Gen\r\nWon\t12\r\n");
  EXPECT_EQ(FolderEntries(Folder), std::vector<std::string>{"report.txt"});
}

TEST_F(ReportFileTest, LongestNameTheFolderTakes) {
  // 251 + 4 = 255 characters, the usual limit for one file name on Linux. A temporary name made by
  // adding to it would be too long.
  const std::string name = std::string(251, 'r') + ".txt";
  SaveReport({"line"}, (Folder / name).string());
  EXPECT_EQ(FolderEntries(Folder), std::vector<std::string>{name});
}

TEST_F(ReportFileTest, ReplacesAnExistingFile) {
  const fs::path file = Folder / "report.txt";
  std::ofstream(file) << "an older and much longer report that must not show through";
  SaveReport({"new"}, file.string());
  EXPECT_EQ(ReadBytes(file), "new\r\n");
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
  // What was written before the failed rename must not stay behind as a second file.
  EXPECT_EQ(FolderEntries(Folder), std::vector<std::string>{"blocked"});
}

TEST(ReportDateTest, DateAndTimeAreShown) {
  const std::string text = LocalDateTimeText();
  // The current time has no fixed expected text, so the checks ask just for a minimum length and
  // for the colon of a time.
  EXPECT_GE(text.size(), 8u);
  EXPECT_NE(text.find(':'), std::string::npos);
}

}  // namespace
