// Reading a document's file, and replacing it so that no failure or crash in
// the middle leaves a truncated store behind.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "XmlFormat.h"
#include "uXmlDocument.h"

namespace {

[[noreturn]] void RaiseFileError(const std::string& action, const std::string& fileName,
                                 int error) {
  throw EXmlError("Cannot " + action + " '" + fileName + "': " + std::strerror(error));
}

// The temporary files of saves to FileName are "<name>.tmp-" and six
// characters that mkstemp picks.
constexpr const char* TemporarySuffix = ".tmp-";
constexpr std::size_t TemporaryUniqueLength = 6;

// Closes the descriptor and removes the temporary file unless the save got
// as far as the rename. A save holds an exclusive lock on its temporary file
// until it ends, so a file of that naming that nobody locks was left by a
// save that was killed, and RemoveStaleTemporaryFiles may take it away.
class TTemporaryFile {
 public:
  explicit TTemporaryFile(const std::string& pattern) {
    // Between mkstemp and flock a cleaner may take the unlocked file away;
    // a file that is no longer under its name is given up and made anew.
    for (int attempt = 0; attempt < 10 && FDescriptor < 0; ++attempt) {
      FName = pattern;
      FDescriptor = mkstemp(FName.data());
      if (FDescriptor < 0) break;
      if (flock(FDescriptor, LOCK_EX) != 0 || !StillNamed()) {
        const int error = errno;
        close(FDescriptor);
        FDescriptor = -1;
        errno = error;
      }
    }
    if (FDescriptor < 0) FName.clear();
  }
  ~TTemporaryFile() {
    if (FDescriptor >= 0) close(FDescriptor);
    if (!FName.empty()) unlink(FName.c_str());
  }
  TTemporaryFile(const TTemporaryFile&) = delete;
  TTemporaryFile& operator=(const TTemporaryFile&) = delete;

  bool Created() const { return FDescriptor >= 0; }
  int Descriptor() const { return FDescriptor; }
  const std::string& Name() const { return FName; }
  // Closes the file and reports the error of the close, or 0.
  int Close() {
    const int result = close(FDescriptor);
    FDescriptor = -1;
    return result == 0 ? 0 : errno;
  }
  // The file now lives under another name; nothing to remove.
  void Release() { FName.clear(); }

 private:
  bool StillNamed() const {
    struct stat opened {};
    struct stat named {};
    if (fstat(FDescriptor, &opened) != 0) return false;
    if (lstat(FName.c_str(), &named) != 0) {
      errno = EEXIST;
      return false;
    }
    return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
  }

  std::string FName;
  int FDescriptor = -1;
};

int WriteAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(descriptor, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

// The mode a newly created file would get: what the umask leaves of rw-rw-rw-.
mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

std::string ReadFileContents(const std::string& fileName) {
  const int descriptor = open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) RaiseFileError("read", fileName, errno);
  std::string contents;
  char buffer[65536];
  for (;;) {
    const ssize_t count = read(descriptor, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      const int error = errno;
      close(descriptor);
      RaiseFileError("read", fileName, error);
    }
    if (count == 0) break;
    contents.append(buffer, static_cast<std::size_t>(count));
  }
  close(descriptor);
  return contents;
}

void RemoveStaleTemporaryFiles(const std::string& fileName) {
  const std::filesystem::path target(fileName);
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  const std::string prefix = target.filename().string() + TemporarySuffix;
  DIR* listing = opendir(folder.c_str());
  if (!listing) return;
  while (const dirent* entry = readdir(listing)) {
    const std::string_view name(entry->d_name);
    if (name.size() != prefix.size() + TemporaryUniqueLength || !name.starts_with(prefix)) continue;
    const std::string path = (folder / name).string();
    const int descriptor = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) continue;
    struct stat status {};
    // Unlinking under the lock: a save that locks after us finds its file
    // gone and makes another.
    if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
        flock(descriptor, LOCK_EX | LOCK_NB) == 0)
      unlink(path.c_str());
    close(descriptor);
  }
  closedir(listing);
}

void ReplaceFileContents(const std::string& fileName, std::string_view bytes) {
  const std::filesystem::path target(fileName);
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  RemoveStaleTemporaryFiles(fileName);
  TTemporaryFile temporary(
      (folder / (target.filename().string() + TemporarySuffix + "XXXXXX")).string());
  if (!temporary.Created())
    throw EXmlError("Cannot save '" + fileName + "': no temporary file can be created in '" +
                    folder.string() + "': " + std::strerror(errno));

  struct stat existing {};
  const mode_t mode =
      stat(fileName.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : NewFileMode();
  if (fchmod(temporary.Descriptor(), mode) != 0) RaiseFileError("save", fileName, errno);
  if (const int error = WriteAll(temporary.Descriptor(), bytes))
    RaiseFileError("save", fileName, error);
  if (fsync(temporary.Descriptor()) != 0) RaiseFileError("save", fileName, errno);
  // Renamed while still open: closing drops the lock, and an unlocked
  // temporary file is one that another process's cleanup may remove.
  if (std::rename(temporary.Name().c_str(), fileName.c_str()) != 0)
    RaiseFileError("save", fileName, errno);
  temporary.Release();
  // The bytes are on disk and under their name already: what close could
  // still report changes nothing.
  temporary.Close();

  // Makes the rename itself durable. The new file is in place already, so a
  // folder that cannot be flushed (some file systems refuse) is no failure.
  const int folderDescriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderDescriptor >= 0) {
    fsync(folderDescriptor);
    close(folderDescriptor);
  }
}
