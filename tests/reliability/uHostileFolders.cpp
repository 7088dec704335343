/*
 * Makes a folder in which writes begin to fail when the caller asks: by filling a small tmpfs, by
 * remounting the folder read-only, or by setting the process's file size limit to zero. The
 * constructor prepares what must be there before any file is written, Arm() brings on the failure,
 * and the destructor lifts it before deleting the files. A mount or limit that the system refuses
 * is kept as text for the caller and makes Arm() return false.
 */
#include "uHostileFolders.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// Room enough for any old version the tests write first.
constexpr const char* SmallFileSystemSize = "size=4m";

std::string SystemError(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

// Takes every free byte of the file system under Folder.
void FillFileSystem(const fs::path& folder) {
  const std::string filler = (folder / "filler").string();
  const int descriptor = open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (descriptor < 0) throw std::runtime_error(SystemError("cannot create " + filler));
  // A failed write halves the size, from 4096 down to 1 and then 0, so the loop ends only when not
  // even one byte fits.
  const std::string block(4096, 'x');
  // A tmpfs hands out whole pages, and then single bytes of the last one.
  for (std::size_t size = block.size(); size > 0;)
    if (write(descriptor, block.data(), size) < 0) size /= 2;
  close(descriptor);
}

}  // namespace

const char* HostilityName(THostility hostility) {
  switch (hostility) {
    case hoFullFileSystem:
      return "FullFileSystem";
    case hoReadOnlyFolder:
      return "ReadOnlyFolder";
    case hoFileSizeLimit:
      return "FileSizeLimit";
  }
  return "?";
}

THostileFolder::THostileFolder(THostility hostility)
    : FHostility(hostility), FFolder(FScratch.Path() / "folder") {
  // The small file system goes on the scratch folder, so that its filler
  // file is not in the folder under test.
  if (hostility == hoFullFileSystem) {
    if (mount("tmpfs", FScratch.Path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
              SmallFileSystemSize) != 0)
      FWhyUnavailable = SystemError("cannot mount a small tmpfs");
    else
      FFileSystemMounted = true;
  }
  // Made after the mount, which would otherwise hide it.
  fs::create_directory(FFolder);
}

THostileFolder::~THostileFolder() {
  // Comes first because remove_all cannot delete from a read-only mount.
  Disarm();
  std::error_code error;
  fs::remove_all(FScratch.Path(), error);
  if (FFileSystemMounted) umount2(FScratch.Path().c_str(), MNT_DETACH);
}

bool THostileFolder::Arm() {
  if (!FWhyUnavailable.empty()) return false;
  switch (FHostility) {
    case hoFullFileSystem:
      FillFileSystem(FScratch.Path());
      return true;
    case hoReadOnlyFolder:
      if (mount(FFolder.c_str(), FFolder.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        FWhyUnavailable = SystemError("cannot bind-mount a folder");
        return false;
      }
      // Set before the remount, so that Disarm() unmounts the folder even if the remount fails.
      FFolderMounted = true;
      // Linux ignores MS_RDONLY in the call that creates a bind mount, hence this second call.
      if (mount(nullptr, FFolder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) !=
          0) {
        FWhyUnavailable = SystemError("cannot make a bind mount read-only");
        return false;
      }
      return true;
    case hoFileSizeLimit: {
      rlimit limit{};
      getrlimit(RLIMIT_FSIZE, &limit);
      FSavedLimit = limit;
      // By default SIGXFSZ kills the process; ignored, it lets the write fail with EFBIG.
      std::signal(SIGXFSZ, SIG_IGN);
      // Only the soft limit drops, so Disarm() may raise it again without privileges.
      limit.rlim_cur = 0;
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        FWhyUnavailable = SystemError("cannot limit the file size");
        return false;
      }
      return true;
    }
  }
  return false;
}

void THostileFolder::Disarm() {
  if (FFolderMounted) umount2(FFolder.c_str(), MNT_DETACH);
  FFolderMounted = false;
  if (FSavedLimit) {
    setrlimit(RLIMIT_FSIZE, &*FSavedLimit);
    std::signal(SIGXFSZ, SIG_DFL);
  }
  FSavedLimit.reset();
}
