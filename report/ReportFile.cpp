// The report's date stamp and its file.
#include <ctime>
#include <iomanip>
#include <locale>
#include <sstream>

#include "uFitnessReport.h"
#include "uSafeFile.h"

namespace {

// The locale named by the environment may not be installed, and the constructor then throws; the
// classic locale still allows a date stamp.
std::locale UserLocale() {
  try {
    return std::locale("");
  } catch (const std::exception&) {
    return std::locale::classic();
  }
}

std::string ReportText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

}  // namespace

std::string LocalDateTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // Fills the caller's own structure instead of a buffer shared with other calls.
  localtime_r(&now, &local);
  std::ostringstream text;
  // Must precede put_time, which takes the forms of %x and %X from the stream's locale.
  text.imbue(UserLocale());
  text << std::put_time(&local, "%x %X");
  return text.str();
}

void SaveReport(const std::vector<std::string>& lines, const std::string& fileName) {
  try {
    WriteFileSafely(fileName, ReportText(lines));
  } catch (const ESafeFileError& error) {
    throw EReportFileError("Cannot write the report file \"" + fileName + "\": " + error.what());
  }
}
