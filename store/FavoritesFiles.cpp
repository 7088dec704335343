#include "FavoritesFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <thread>

#include "XmlFormat.h"
#include "uSafeFile.h"

namespace {

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the descriptor is still the one to lock: the file that Target
// names, or its folder while Target names nothing.
bool StillTheOneToLock(int descriptor, const std::string& target, bool onFolder) {
  struct stat named {};
  if (onFolder) return lstat(target.c_str(), &named) != 0 && errno == ENOENT;
  struct stat locked {};
  return fstat(descriptor, &locked) == 0 && stat(target.c_str(), &named) == 0 &&
         SameFile(locked, named);
}

enum class TLockResult { lrLocked, lrHeldElsewhere, lrNoLocks };

TLockResult LockBefore(int descriptor, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    if (flock(descriptor, LOCK_EX | LOCK_NB) == 0) return TLockResult::lrLocked;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return TLockResult::lrNoLocks;
    if (std::chrono::steady_clock::now() >= deadline) return TLockResult::lrHeldElsewhere;
    // Another instance holds it for the few milliseconds of its change.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

TStoreFileStamp StampOf(const struct stat& status, std::string_view bytes) {
  TStoreFileStamp stamp;
  stamp.Exists = true;
  stamp.Size = static_cast<std::int64_t>(status.st_size);
  stamp.ModifiedNanoseconds =
      static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
  stamp.ContentHash = std::hash<std::string_view>()(bytes);
  return stamp;
}

TStoreFileStamp StampOfFile(const std::string& path) {
  try {
    struct stat status {};
    const std::string bytes = ReadFileContents(path, &status);
    return StampOf(status, bytes);
  } catch (const EXmlError&) {
    return TStoreFileStamp();
  }
}

TStoreFileStamp StampOfWritten(const std::string& path, std::string_view bytes) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return TStoreFileStamp();
  return StampOf(status, bytes);
}

TStoreFileLock::TStoreFileLock(const std::string& path, std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    std::string target;
    try {
      target = SaveTargetOf(path);
    } catch (const ESafeFileError&) {
      return;  // a loop of links: the save says what is wrong
    }
    // Opening a device may do something (rewind a tape); what is no regular
    // file is not locked, and the save refuses it.
    struct stat status {};
    if (stat(target.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) return;
    bool onFolder = false;
    FDescriptor = open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (FDescriptor < 0 && errno == ENOENT) {
      onFolder = true;
      FDescriptor = open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (FDescriptor < 0) return;  // nothing to lock: the save says what is wrong
    switch (LockBefore(FDescriptor, deadline)) {
      case TLockResult::lrNoLocks:
        return;
      case TLockResult::lrHeldElsewhere:
        close(FDescriptor);
        FDescriptor = -1;
        throw EXmlError("Cannot change '" + path +
                        "': another program holds it locked. Nothing was changed; try again "
                        "when that program is done with it.");
      case TLockResult::lrLocked:
        break;
    }
    if (StillTheOneToLock(FDescriptor, target, onFolder)) return;
    close(FDescriptor);
    FDescriptor = -1;
  }
}

TStoreFileLock::~TStoreFileLock() {
  // Closing lets the lock go.
  if (FDescriptor >= 0) close(FDescriptor);
}
