/*
 * Puts a file's type into words, to explain why a path is not a regular file.
 */
#include <sys/stat.h>

#include "uFileKind.h"

std::string FileKindText(mode_t mode) {
  if (S_ISREG(mode)) return "a regular file";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a symbolic link";
  return "a special file";
}

std::string NotRegularFileReason(const std::string& fileName) {
  // Followed through links: a link to a store is a store.
  struct stat status {};
  // A path that stat cannot examine, such as a missing one, also gives an empty reason.
  if (stat(fileName.c_str(), &status) != 0 || S_ISREG(status.st_mode)) return "";
  return "it is " + FileKindText(status.st_mode) + ", not a regular file";
}
