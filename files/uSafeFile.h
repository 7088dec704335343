// The one way the program writes a file a user keeps (favourites store,
// exported images, the fitness report): the bytes go to a temporary file in
// the target's folder, are flushed to disk and renamed over the target, and
// the folder is flushed, so that a crash, a kill or a full disk leaves the
// previous file or the complete new one under the name, never a part.
//
// - An existing file keeps its permission bits; a new one gets what the
//   umask leaves of rw-rw-rw-, as any file the user creates (the umask is
//   never changed, so other threads creating files are not disturbed).
// - A symbolic link stays a link: the file it points to is replaced.
// - A target that exists and is not a regular file (a FIFO, a character
//   device such as /dev/stdout) is written directly, without a temporary
//   file.
// - Temporary files of saves to the same target that were killed are
//   removed first; those of saves still running are locked and stay.
// - Temporary names fit the folder's name length limit, whatever the
//   target's name.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

// A save failed; the message is the reason (the caller names the file), and
// Error() the errno value (0 when there is none). The previous file is
// untouched.
class ESafeFileError : public std::runtime_error {
 public:
  ESafeFileError(const std::string& message, int error)
      : std::runtime_error(message), FError(error) {}
  int Error() const { return FError; }

 private:
  int FError;
};

// Writes the content to an open descriptor (of the temporary file, or of
// the target itself when that is no regular file); returns 0 or the errno
// value of the failure. It must not close the descriptor.
using TSafeFileContent = std::function<int(int descriptor)>;

// Writes FileName as described above. Throws ESafeFileError.
void WriteFileSafely(const std::string& fileName, const TSafeFileContent& content);
void WriteFileSafely(const std::string& fileName, std::string_view bytes);

// Removes the temporary files of saves to FileName whose writers were
// killed. Never fails: what cannot be removed stays for the next time.
void RemoveStaleTemporaryFiles(const std::string& fileName);

// Removes the temporary files of the saves this process is running, and
// keeps every save from making another or putting one in place: for a
// program that a signal ends at once (any thread, not a signal handler).
// The files under the saves' names stay as they were.
void AbandonSavesInProgress();

// The file a save to FileName replaces: FileName, or the end of the chain of
// symbolic links that starts at it.
std::string SaveTargetOf(const std::string& fileName);

// Writes all of Bytes to Descriptor; returns 0 or the errno value.
int WriteAllBytes(int descriptor, std::string_view bytes);

// The moments of a save at which tests can make it fail or stop.
enum class TSafeFileStage {
  // The temporary file is complete and flushed; the target is untouched.
  sfsBeforeRename,
  // The new file is under the target's name; the folder is not flushed yet.
  sfsAfterRename,
};
// Called at each stage with the target's name; an exception it throws ends
// the save as a failure would. An empty hook (the default) does nothing.
using TSafeFileFaultHook = std::function<void(TSafeFileStage stage, const std::string& target)>;
void SetSafeFileFaultHook(TSafeFileFaultHook hook);
