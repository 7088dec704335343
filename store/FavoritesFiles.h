// The favourites file as two instances of the program share it: what it was
// when read or written (its stamp), and the advisory lock a change holds.
// Only store/ sources include this.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <string>
#include <string_view>

#include "uFavoritesStore.h"

// The stamp of a file read with that status and those bytes.
TStoreFileStamp StampOf(const struct stat& status, std::string_view bytes);
// The stamp of the file as it is now; that of no file when it cannot be read.
TStoreFileStamp StampOfFile(const std::string& path);
// The stamp of the file just written with Bytes.
TStoreFileStamp StampOfWritten(const std::string& path, std::string_view bytes);

// An exclusive flock for one change of the store: on the file Path leads to,
// or, while there is none, on its folder. A save puts a new file in the
// old one's place, so a lock that was taken on a file that has been
// replaced in the meantime is let go and taken on the new one. Waits up to
// Wait for another holder, then throws EXmlError. Where nothing can be
// locked (a file system without locks, a store that is no regular file,
// which the save then refuses), the change goes ahead unlocked.
class TStoreFileLock {
 public:
  TStoreFileLock(const std::string& path, std::chrono::milliseconds wait);
  ~TStoreFileLock();
  TStoreFileLock(const TStoreFileLock&) = delete;
  TStoreFileLock& operator=(const TStoreFileLock&) = delete;

 private:
  int FDescriptor = -1;
};
