// What kind of file a name stands for, in words for the user: readers and
// writers of the files a user keeps refuse anything but a regular file (a
// FIFO would block them, a device never ends or swallows what it is given)
// and say what they found instead.
#pragma once

#include <sys/types.h>

#include <string>

// "a folder", "a FIFO", "a character device", "a block device", "a socket",
// "a symbolic link" or "a regular file".
std::string FileKindText(mode_t mode);

// Empty when FileName is a regular file, a link to one, or names nothing;
// otherwise why it is not one, as "it is a FIFO, not a regular file".
std::string NotRegularFileReason(const std::string& fileName);
