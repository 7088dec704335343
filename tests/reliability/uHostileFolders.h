// Folders for the reliability tests: a scratch folder that cleans up after
// itself, and folders in which writing starts to fail on request.
#pragma once

#include <sys/resource.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// A fresh folder, removed with everything in it at the end.
class TScratchFolder {
 public:
  TScratchFolder();
  ~TScratchFolder();
  TScratchFolder(const TScratchFolder&) = delete;
  TScratchFolder& operator=(const TScratchFolder&) = delete;

  const std::filesystem::path& Path() const { return FPath; }
  std::string File(const std::string& name) const { return (FPath / name).string(); }

 private:
  std::filesystem::path FPath;
};

// The names in Folder, sorted.
std::vector<std::string> FolderEntries(const std::filesystem::path& folder);
std::string FileBytes(const std::string& fileName);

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
