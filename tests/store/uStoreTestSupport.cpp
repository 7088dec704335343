#include "uStoreTestSupport.h"

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "uNEATStrFunctions.h"

TTemporaryFolder::TTemporaryFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "visaro-store-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
  FPath = pattern;
}

TTemporaryFolder::~TTemporaryFolder() {
  std::error_code error;
  std::filesystem::permissions(FPath, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, error);
  std::filesystem::remove_all(FPath, error);
}

std::vector<std::string> TTemporaryFolder::Entries() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(FPath))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadBytes(const std::string& fileName) {
  std::ifstream file(fileName, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + fileName);
  std::ostringstream contents;
  contents << file.rdbuf();
  return contents.str();
}

void WriteBytes(const std::string& fileName, const std::string& bytes) {
  std::ofstream file(fileName, std::ios::binary | std::ios::trunc);
  file << bytes;
  if (!file) throw std::runtime_error("cannot write " + fileName);
}

std::string TestDataFile(const std::string& name) {
  return std::string(VISARO_STORE_TEST_DATA) + "/" + name;
}

TDecimalSeparatorPin::TDecimalSeparatorPin(char separator) : FSaved(DecimalSeparator()) {
  SetDecimalSeparator(separator);
}

TDecimalSeparatorPin::~TDecimalSeparatorPin() {
  SetDecimalSeparator(FSaved);
}

namespace {
bool SelectCommaLocale(const char* name) {
  return std::setlocale(LC_ALL, name) != nullptr &&
         std::strcmp(std::localeconv()->decimal_point, ",") == 0;
}
}  // namespace

TCommaLocale::TCommaLocale() {
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8"})
    if ((FActive = SelectCommaLocale(name))) return;
  const std::string compiled = (FCompiled.Path() / "de_DE.UTF-8").string();
  const std::string command = "localedef -i de_DE -f UTF-8 '" + compiled + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) == -1) return;
  setenv("LOCPATH", FCompiled.Path().c_str(), 1);
  FActive = SelectCommaLocale("de_DE.UTF-8");
}

TCommaLocale::~TCommaLocale() {
  std::setlocale(LC_ALL, "C");
  unsetenv("LOCPATH");
}
