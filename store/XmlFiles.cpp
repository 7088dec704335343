// Reading a document's file, and replacing it through the safe-file writer so
// that no failure or crash in the middle leaves a truncated store behind.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <algorithm>

#include "XmlFormat.h"
#include "uXmlDocument.h"

namespace {

[[noreturn]] void RaiseFileError(const std::string& action, const std::string& fileName,
                                 int error) {
  throw EXmlError("Cannot " + action + " '" + fileName + "': " + std::strerror(error));
}

std::string MegabytesText(std::size_t bytes) {
  return std::to_string(bytes / (1024 * 1024)) + " MB";
}

// Closes the descriptor however the reading ends.
class TReadDescriptor {
 public:
  explicit TReadDescriptor(int descriptor) : FDescriptor(descriptor) {}
  ~TReadDescriptor() { close(FDescriptor); }
  TReadDescriptor(const TReadDescriptor&) = delete;
  TReadDescriptor& operator=(const TReadDescriptor&) = delete;
  int Get() const { return FDescriptor; }

 private:
  int FDescriptor;
};

}  // namespace

std::string ReadFileContents(const std::string& fileName, struct stat* readStatus) {
  // Non-blocking, so that a FIFO without a writer cannot hang the opening;
  // it is refused below anyway.
  const int descriptor = open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) RaiseFileError("read", fileName, errno);
  const TReadDescriptor file(descriptor);
  struct stat status {};
  if (fstat(descriptor, &status) != 0) RaiseFileError("read", fileName, errno);
  // A device or a FIFO never ends (/dev/zero) or ends when it likes.
  if (!S_ISREG(status.st_mode))
    throw EXmlError("Cannot read '" + fileName + "': it is not a regular file");
  const auto size = static_cast<std::size_t>(status.st_size);
  if (size > MaxXmlFileBytes)
    throw EXmlError("Cannot read '" + fileName + "': it is larger than " +
                    MegabytesText(MaxXmlFileBytes) + " (" + MegabytesText(size) + ")");
  std::string contents(size, '\0');
  std::size_t filled = 0;
  for (;;) {
    // One byte more than the size said: a file that grows while it is read
    // is read to its end, up to the limit.
    if (filled == contents.size()) {
      if (contents.size() >= MaxXmlFileBytes + 1) break;
      contents.resize(std::min(MaxXmlFileBytes + 1, contents.size() + 65536));
    }
    const ssize_t count = read(descriptor, contents.data() + filled, contents.size() - filled);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) RaiseFileError("read", fileName, errno);
    if (count == 0) break;
    filled += static_cast<std::size_t>(count);
  }
  if (filled > MaxXmlFileBytes)
    throw EXmlError("Cannot read '" + fileName + "': it is larger than " +
                    MegabytesText(MaxXmlFileBytes));
  contents.resize(filled);
  if (readStatus != nullptr) {
    // As the file is after the reading: a write in the meantime shows.
    if (fstat(descriptor, readStatus) != 0) RaiseFileError("read", fileName, errno);
  }
  return contents;
}

void ReplaceFileContents(const std::string& fileName, std::string_view bytes) {
  try {
    WriteFileSafely(fileName, bytes);
  } catch (const ESafeFileError& error) {
    throw EXmlError("Cannot save '" + fileName + "': " + error.what());
  }
}
