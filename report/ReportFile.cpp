// The report's date stamp and its file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <iomanip>
#include <locale>
#include <sstream>

#include "uFitnessReport.h"

namespace {

std::locale UserLocale() {
  try {
    return std::locale("");
  } catch (const std::exception&) {
    return std::locale::classic();
  }
}

[[noreturn]] void RaiseReportFileError(const std::string& fileName, int error) {
  throw EReportFileError("Cannot write the report file \"" + fileName +
                         "\": " + std::strerror(error));
}

std::string ReportText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

// A name in FileName's folder that no other writer uses. It does not grow
// with FileName, so any name the folder accepts can be saved.
std::string TemporaryNameFor(const std::string& fileName) {
  static std::atomic<unsigned> counter{0};
  const std::size_t slash = fileName.rfind('/');
  const std::string folder =
      slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
  return folder + ".report-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".tmp";
}

// Writes all of Text to Descriptor; returns 0 or the error number.
int WriteAll(int descriptor, const std::string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t result = write(descriptor, text.data() + written, text.size() - written);
    if (result < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    written += static_cast<std::size_t>(result);
  }
  return fsync(descriptor) == 0 ? 0 : errno;
}

}  // namespace

std::string LocalDateTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::ostringstream text;
  text.imbue(UserLocale());
  text << std::put_time(&local, "%x %X");
  return text.str();
}

void SaveReport(const std::vector<std::string>& lines, const std::string& fileName) {
  const std::string temporaryName = TemporaryNameFor(fileName);
  const int descriptor = open(temporaryName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (descriptor < 0) RaiseReportFileError(fileName, errno);
  int error = WriteAll(descriptor, ReportText(lines));
  if (close(descriptor) != 0 && error == 0) error = errno;
  if (error == 0 && rename(temporaryName.c_str(), fileName.c_str()) != 0) error = errno;
  if (error != 0) {
    unlink(temporaryName.c_str());
    RaiseReportFileError(fileName, error);
  }
}
