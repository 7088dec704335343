#include "uScratchFolder.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

TScratchFolder::TScratchFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "visaro-test-XXXXXX").string();
  if (!mkdtemp(pattern.data()))
    throw std::runtime_error("cannot create " + pattern + ": " + std::strerror(errno));
  FPath = pattern;
}

TScratchFolder::~TScratchFolder() {
  std::error_code error;
  // A test may have taken away the write permission to see a save refused.
  std::filesystem::permissions(FPath, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, error);
  std::filesystem::remove_all(FPath, error);
}
