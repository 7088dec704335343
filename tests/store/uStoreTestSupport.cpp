/*
 * Finds test data and changes process-wide number settings for the lifetime of an object, whose
 * destructor puts them back.
 */
#include "uStoreTestSupport.h"

#include <clocale>
#include <cstdlib>
#include <cstring>

#include "uNEATStrFunctions.h"

std::string TestDataFile(const std::string& name) {
  return std::string(VISARO_STORE_TEST_DATA) + "/" + name;
}

// FSaved takes the old separator before the body replaces it.
TDecimalSeparatorPin::TDecimalSeparatorPin(char separator) : FSaved(DecimalSeparator()) {
  SetDecimalSeparator(separator);
}

TDecimalSeparatorPin::~TDecimalSeparatorPin() {
  SetDecimalSeparator(FSaved);
}

namespace {
// A locale may load and still use another separator, so the decimal point is checked too.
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
  // The C library searches LOCPATH for locales, so it has to be set before the next attempt.
  setenv("LOCPATH", FCompiled.Path().c_str(), 1);
  FActive = SelectCommaLocale("de_DE.UTF-8");
}

TCommaLocale::~TCommaLocale() {
  std::setlocale(LC_ALL, "C");
  unsetenv("LOCPATH");
}
