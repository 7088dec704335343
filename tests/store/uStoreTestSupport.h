// Helpers of the store's tests: a temporary folder, whole-file reads and
// writes, a pinned decimal separator and a locale whose decimal separator is
// a comma.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// A fresh folder, removed with everything in it at the end of the test.
class TTemporaryFolder {
 public:
  TTemporaryFolder();
  ~TTemporaryFolder();
  TTemporaryFolder(const TTemporaryFolder&) = delete;
  TTemporaryFolder& operator=(const TTemporaryFolder&) = delete;

  const std::filesystem::path& Path() const { return FPath; }
  std::string File(const std::string& name) const { return (FPath / name).string(); }
  // The names of the folder's entries, sorted.
  std::vector<std::string> Entries() const;

 private:
  std::filesystem::path FPath;
};

std::string ReadBytes(const std::string& fileName);
void WriteBytes(const std::string& fileName, const std::string& bytes);
// A file of tests/store/data.
std::string TestDataFile(const std::string& name);

// Sets DecimalSeparator() for a test and restores it.
class TDecimalSeparatorPin {
 public:
  explicit TDecimalSeparatorPin(char separator);
  ~TDecimalSeparatorPin();
  TDecimalSeparatorPin(const TDecimalSeparatorPin&) = delete;
  TDecimalSeparatorPin& operator=(const TDecimalSeparatorPin&) = delete;

 private:
  char FSaved;
};

// Switches the C library's locale to one that writes and reads a decimal
// comma (installed, or compiled into a temporary folder with localedef) and
// restores the "C" locale. Active() is false when no such locale can be had.
class TCommaLocale {
 public:
  TCommaLocale();
  ~TCommaLocale();
  TCommaLocale(const TCommaLocale&) = delete;
  TCommaLocale& operator=(const TCommaLocale&) = delete;
  bool Active() const { return FActive; }

 private:
  bool FActive = false;
  TTemporaryFolder FCompiled;
};
