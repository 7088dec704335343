// Folders for the reliability tests in which writing starts to fail on
// request, on the shared scratch folder and whole-file helpers.
#pragma once

#include <sys/resource.h>

#include <filesystem>
#include <optional>
#include <string>

#include "uFileBytes.h"
#include "uScratchFolder.h"

enum THostility {
  // The folder's file system runs out of room.
  hoFullFileSystem,
  // The folder becomes read-only (a read-only bind mount: as root, file
  // permissions would not stop a write).
  hoReadOnlyFolder,
  // No file may grow (RLIMIT_FSIZE, with SIGXFSZ ignored).
  hoFileSizeLimit,
};

const char* HostilityName(THostility hostility);

// A folder (Path()) in which writes work until Arm() and fail after it.
// The first two kinds need root's mounts; WhyUnavailable() says why a kind
// cannot be had here.
class THostileFolder {
 public:
  explicit THostileFolder(THostility hostility);
  ~THostileFolder();
  THostileFolder(const THostileFolder&) = delete;
  THostileFolder& operator=(const THostileFolder&) = delete;

  const std::string& WhyUnavailable() const { return FWhyUnavailable; }
  const std::filesystem::path& Path() const { return FFolder; }
  // Returns false and sets WhyUnavailable() when the machine does not allow it.
  bool Arm();

 private:
  void Disarm();

  THostility FHostility;
  TScratchFolder FScratch;
  std::filesystem::path FFolder;
  std::string FWhyUnavailable;
  bool FFileSystemMounted = false;
  bool FFolderMounted = false;
  std::optional<rlimit> FSavedLimit;
};
