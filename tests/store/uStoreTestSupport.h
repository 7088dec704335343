// Helpers of the store's tests, on the shared scratch folder and whole-file
// helpers: the test data, a pinned decimal separator and a locale whose
// decimal separator is a comma.
#pragma once

#include <string>

#include "uFileBytes.h"
#include "uScratchFolder.h"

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
  TScratchFolder FCompiled;
};
