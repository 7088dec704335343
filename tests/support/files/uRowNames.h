// Names of table-driven tests taken from their rows: a row's Name with every
// character that is not a letter or digit made '_', as GoogleTest wants it.
//   INSTANTIATE_TEST_SUITE_P(Ways, ARestart, ::testing::ValuesIn(Rows), NameOfRow());
#pragma once

#include <cctype>
#include <string>

struct NameOfRow {
  template <class TInfo>
  std::string operator()(const TInfo& testInfo) const {
    std::string name;
    for (const char c : std::string(testInfo.param.Name))
      name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
  }
};
