#include "uSafeFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <random>
#include <set>
#include <utility>

namespace {

TSafeFileFaultHook& FaultHook() {
  static TSafeFileFaultHook hook;
  return hook;
}

void ReachStage(TSafeFileStage stage, const std::string& target) {
  if (FaultHook()) FaultHook()(stage, target);
}

// The temporary files of the saves running in this process, so that a
// program stopped by a signal can take them away (AbandonSavesInProgress).
// A temporary file is made and renamed under the mutex, so that it is
// either listed here or not there at all.
struct TSavesInProgress {
  std::mutex Mutex;
  std::set<std::string> Temporaries;
};

TSavesInProgress& SavesInProgress() {
  // Never destroyed: a signal may stop the program while it ends.
  static auto* saves = new TSavesInProgress;
  return *saves;
}

[[noreturn]] void RaiseSafeFileError(const std::string& reason, int error) {
  throw ESafeFileError(reason, error);
}

[[noreturn]] void RaiseErrno(int error) {
  RaiseSafeFileError(std::strerror(error), error);
}

struct TSplitPath {
  std::string Folder;  // ends with '/', or is empty for the current folder
  std::string Name;
};

TSplitPath SplitPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {std::string(), path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

std::string FolderForSystemCalls(const TSplitPath& path) {
  return path.Folder.empty() ? std::string(".") : path.Folder;
}

// Temporary files are hidden, start with the target's name and end with
// ".tmp-" and six characters of our choosing.
constexpr std::string_view TemporarySuffix = ".tmp-";
constexpr std::size_t TemporaryUniqueLength = 6;

std::size_t FolderNameLimit(const std::string& folder) {
  const long limit = pathconf(folder.c_str(), _PC_NAME_MAX);
  return limit > 0 ? static_cast<std::size_t>(limit) : NAME_MAX;
}

std::string HexHash(std::string_view text) {
  // FNV-1a: the same name gives the same hash in every process, so that the
  // cleaner finds the temporaries of earlier runs.
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  char digits[17];
  const auto result = std::to_chars(digits, digits + 16, hash, 16);
  return std::string(16 - static_cast<std::size_t>(result.ptr - digits), '0') +
         std::string(digits, result.ptr);
}

// "." Name Suffix.
std::string HiddenName(std::string_view name, std::string_view suffix) {
  std::string hidden;
  hidden.reserve(1 + name.size() + suffix.size());
  hidden += '.';
  hidden += name;
  hidden += suffix;
  return hidden;
}

// The part of a temporary name before its unique characters. A name too
// long for the folder with the suffix is replaced by its hash.
std::string TemporaryPrefix(const TSplitPath& target) {
  const std::size_t limit = FolderNameLimit(FolderForSystemCalls(target));
  const bool fits = 1 + target.Name.size() + TemporarySuffix.size() + TemporaryUniqueLength <= limit;
  return HiddenName(fits ? target.Name : HexHash(target.Name), TemporarySuffix);
}

std::string UniqueCharacters() {
  static constexpr char Alphabet[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::atomic<std::uint64_t> counter{0};
  thread_local std::mt19937_64 random(std::random_device{}() ^
                                      (static_cast<std::uint64_t>(getpid()) << 32));
  std::uint64_t bits = random() ^ counter++;
  std::string unique;
  for (std::size_t i = 0; i < TemporaryUniqueLength; ++i) {
    unique += Alphabet[bits % (sizeof Alphabet - 1)];
    bits /= sizeof Alphabet - 1;
  }
  return unique;
}

// A fresh temporary file beside the target, created with the mode a new
// file of the user gets. A save holds an exclusive lock on it until it ends,
// so a file of that naming that nobody locks was left by a save that was
// killed. Closes the descriptor and removes the file unless the save got as
// far as the rename.
class TTemporaryFile {
 public:
  explicit TTemporaryFile(const std::string& prefix) {
    // Between open and flock a cleaner may take the unlocked file away; a
    // file that is no longer under its name is given up and made anew.
    for (int attempt = 0; attempt < 100 && FDescriptor < 0; ++attempt) {
      FName = prefix + UniqueCharacters();
      if (!Create()) {
        if (errno == EEXIST) continue;
        break;
      }
      if (flock(FDescriptor, LOCK_EX) != 0 || !StillNamed()) {
        const int error = errno;
        close(FDescriptor);
        FDescriptor = -1;
        Forget();
        errno = error;
      }
    }
    FError = errno;
    if (FDescriptor < 0) FName.clear();
  }
  ~TTemporaryFile() {
    if (FDescriptor >= 0) close(FDescriptor);
    if (FName.empty()) return;
    const std::lock_guard<std::mutex> lock(SavesInProgress().Mutex);
    unlink(FName.c_str());
    SavesInProgress().Temporaries.erase(FName);
  }
  TTemporaryFile(const TTemporaryFile&) = delete;
  TTemporaryFile& operator=(const TTemporaryFile&) = delete;

  bool Created() const { return FDescriptor >= 0; }
  int CreationError() const { return FError; }
  int Descriptor() const { return FDescriptor; }
  const std::string& Name() const { return FName; }
  // Renames the file over Target; it then is no temporary file any more.
  bool RenameTo(const std::string& target) {
    const std::lock_guard<std::mutex> lock(SavesInProgress().Mutex);
    if (std::rename(FName.c_str(), target.c_str()) != 0) return false;
    SavesInProgress().Temporaries.erase(FName);
    FName.clear();
    return true;
  }

 private:
  bool Create() {
    const std::lock_guard<std::mutex> lock(SavesInProgress().Mutex);
    FDescriptor = open(FName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (FDescriptor < 0) return false;
    SavesInProgress().Temporaries.insert(FName);
    return true;
  }
  // A file given up before it was written: another process took it away.
  void Forget() {
    const std::lock_guard<std::mutex> lock(SavesInProgress().Mutex);
    SavesInProgress().Temporaries.erase(FName);
  }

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
  int FError = 0;
};

// Gives the new file the permission bits (and, where allowed, the owner) of
// the file it replaces; a new target keeps what creation gave it.
void KeepModeOf(const std::string& target, int descriptor) {
  struct stat existing {};
  if (stat(target.c_str(), &existing) != 0) return;
  if (existing.st_uid != geteuid() || existing.st_gid != getegid())
    [[maybe_unused]] const int ignored = fchown(descriptor, existing.st_uid, existing.st_gid);
  if (fchmod(descriptor, existing.st_mode & 07777) != 0) RaiseErrno(errno);
}

void FlushFolder(const std::string& folder) {
  // The new file is in place already, so a folder that cannot be flushed
  // (some file systems refuse) is no failure.
  const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  fsync(descriptor);
  close(descriptor);
}

// FIFOs and devices cannot be replaced by a file: the reader at their other
// end wants the bytes.
void WriteDirectly(const std::string& fileName, const TSafeFileContent& content) {
  const int descriptor = open(fileName.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (descriptor < 0) RaiseErrno(errno);
  int error = content(descriptor);
  if (close(descriptor) != 0 && error == 0) error = errno;
  if (error != 0) RaiseErrno(error);
}

void ReplaceRegularFile(const std::string& target, const TSafeFileContent& content) {
  const TSplitPath split = SplitPath(target);
  RemoveStaleTemporaryFiles(target);
  TTemporaryFile temporary(split.Folder + TemporaryPrefix(split));
  if (!temporary.Created())
    RaiseSafeFileError("no temporary file can be created in '" + FolderForSystemCalls(split) +
                           "': " + std::strerror(temporary.CreationError()),
                       temporary.CreationError());
  KeepModeOf(target, temporary.Descriptor());
  if (const int error = content(temporary.Descriptor())) RaiseErrno(error);
  if (fsync(temporary.Descriptor()) != 0) RaiseErrno(errno);
  ReachStage(TSafeFileStage::sfsBeforeRename, target);
  // Renamed while still open and locked: an unlocked temporary file is one
  // that another process's cleanup may remove.
  if (!temporary.RenameTo(target)) RaiseErrno(errno);
  ReachStage(TSafeFileStage::sfsAfterRename, target);
  FlushFolder(FolderForSystemCalls(split));
}

bool IsStaleLockedTemporary(const std::string& path) {
  const int descriptor = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return false;
  struct stat status {};
  // Unlinking under the lock: a save that locks after us finds its file
  // gone and makes another.
  const bool stale = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
                     flock(descriptor, LOCK_EX | LOCK_NB) == 0;
  if (stale) unlink(path.c_str());
  close(descriptor);
  return stale;
}

// Earlier image saves named their temporaries ".<name>.<pid>-<n>.tmp"
// without a lock; such a file is stale once its process is gone.
bool IsOldImageTemporaryOfDeadProcess(std::string_view entry, const std::string& name) {
  const std::string prefix = HiddenName(name, ".");
  if (!entry.starts_with(prefix) || !entry.ends_with(".tmp")) return false;
  const std::string_view middle =
      entry.substr(prefix.size(), entry.size() - prefix.size() - 4);
  const std::size_t dash = middle.find('-');
  if (dash == std::string_view::npos || dash == 0 || dash + 1 == middle.size()) return false;
  int pid = 0;
  const auto parsed = std::from_chars(middle.data(), middle.data() + dash, pid);
  if (parsed.ec != std::errc() || parsed.ptr != middle.data() + dash || pid <= 0) return false;
  for (const char c : middle.substr(dash + 1))
    if (c < '0' || c > '9') return false;
  return kill(pid, 0) != 0 && errno == ESRCH;
}

}  // namespace

int WriteAllBytes(int descriptor, std::string_view bytes) {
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

std::string SaveTargetOf(const std::string& fileName) {
  std::string path = fileName;
  // As many links as the kernel follows in one path.
  for (int links = 0; links < 40; ++links) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
    std::string link(PATH_MAX, '\0');
    const ssize_t length = readlink(path.c_str(), link.data(), link.size());
    if (length < 0) RaiseErrno(errno);
    link.resize(static_cast<std::size_t>(length));
    path = link.starts_with('/') ? link : SplitPath(path).Folder + link;
  }
  RaiseErrno(ELOOP);
}

void RemoveStaleTemporaryFiles(const std::string& fileName) {
  // The temporaries lie beside the file that saves replace.
  std::string resolved;
  try {
    resolved = SaveTargetOf(fileName);
  } catch (const ESafeFileError&) {
    return;
  }
  const TSplitPath target = SplitPath(resolved);
  const std::string folder = FolderForSystemCalls(target);
  const std::string prefix = TemporaryPrefix(target);
  // Saves of the store before temporaries were hidden.
  const std::string visiblePrefix = target.Name + std::string(TemporarySuffix);
  DIR* listing = opendir(folder.c_str());
  if (!listing) return;
  while (const dirent* entry = readdir(listing)) {
    const std::string_view name(entry->d_name);
    const bool temporary =
        (name.size() == prefix.size() + TemporaryUniqueLength && name.starts_with(prefix)) ||
        (name.size() == visiblePrefix.size() + TemporaryUniqueLength &&
         name.starts_with(visiblePrefix));
    if (temporary)
      IsStaleLockedTemporary(target.Folder + std::string(name));
    else if (IsOldImageTemporaryOfDeadProcess(name, target.Name))
      unlink((target.Folder + std::string(name)).c_str());
  }
  closedir(listing);
}

void WriteFileSafely(const std::string& fileName, const TSafeFileContent& content) {
  // Followed by stat itself: links of /proc, such as /dev/stdout's, name
  // pipes that have no path.
  struct stat status {};
  if (stat(fileName.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    if (S_ISDIR(status.st_mode)) RaiseErrno(EISDIR);
    WriteDirectly(fileName, content);
    return;
  }
  ReplaceRegularFile(SaveTargetOf(fileName), content);
}

void WriteFileSafely(const std::string& fileName, std::string_view bytes) {
  WriteFileSafely(fileName, [bytes](int descriptor) { return WriteAllBytes(descriptor, bytes); });
}

void AbandonSavesInProgress() {
  TSavesInProgress& saves = SavesInProgress();
  // Kept locked: no save may make another temporary file or put one in
  // place while the program ends.
  saves.Mutex.lock();
  for (const std::string& name : saves.Temporaries) unlink(name.c_str());
  saves.Temporaries.clear();
}

void SetSafeFileFaultHook(TSafeFileFaultHook hook) {
  FaultHook() = std::move(hook);
}
