/*
 * Tells the files an earlier gallery left in a folder from everything else there. The manifest
 * carries that knowledge from one run to the next: WriteGalleryManifest leaves the list, and
 * EarlierGalleryFiles reads it back, keeping the names that have the form of a gallery's file.
 * CheckGalleryFolder counts the folder's files against the list and asks GalleryConflicts which
 * wanted paths are taken by something the list does not cover. Inside the folder a symbolic link
 * does not pass for the file or folder it leads to.
 */
#include <filesystem>
#include <fstream>
#include <sstream>

#include "uGallery.h"
#include "uGalleryFolder.h"
#include "uGalleryPages.h"
#include "uSafeFile.h"

namespace fs = std::filesystem;

namespace {

// Compared as a whole line: after a change to this text the manifests of galleries already written
// no longer match, and their files count as other files.
constexpr const char* ManifestHeading = "Visaro gallery, the files it wrote:";
// A list longer than any gallery writes is not one.
constexpr std::size_t MaxManifestBytes = 64 << 20;

bool EndsWith(const std::string& text, const std::string& end) {
  // The length is compared first, as the subtraction would wrap around for a text shorter than the
  // ending.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// No dot or slash passes, so a name such as pages/../notes.html is not taken for a gallery's own.
bool IsStem(const std::string& text) {
  if (text.empty()) return false;
  for (const char c : text)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  return true;
}

fs::file_status LinkStatus(const fs::path& path) {
  std::error_code error;
  return fs::symlink_status(path, error);
}

// The gallery's folders that a path needs: "pages" for "pages/x.html".
std::string FolderOf(const std::string& relative) {
  const std::size_t slash = relative.find('/');
  return slash == std::string::npos ? std::string() : relative.substr(0, slash);
}

}  // namespace

bool IsGalleryFileName(const std::string& relative) {
  for (const char* file : {GalleryIndexFile, GalleryLineageFile, GalleryStyleFile,
                           GalleryScriptFile, GalleryManifestFile})
    if (relative == file) return true;
  struct TKind {
    const char* Folder;
    const char* Extension;
  };
  for (const TKind kind :
       {TKind{GalleryPagesFolder, ".html"}, TKind{GalleryPicturesFolder, ".png"},
        TKind{GalleryThumbnailsFolder, ".jpg"}, TKind{GalleryNetworksFolder, ".svg"}}) {
    const std::string folder = std::string(kind.Folder) + "/";
    if (relative.rfind(folder, 0) != 0 || !EndsWith(relative, kind.Extension)) continue;
    // Cannot go below zero: the folder ends in a slash, which no extension contains, so the two
    // never overlap. For pages/.html it is 11 - 6 - 5 = 0, and IsStem refuses the empty stem.
    const std::size_t stemLength =
        relative.size() - folder.size() - std::string(kind.Extension).size();
    if (IsStem(relative.substr(folder.size(), stemLength))) return true;
  }
  return false;
}

std::set<std::string> EarlierGalleryFiles(const std::string& folder) {
  const fs::path manifest = fs::path(folder) / GalleryManifestFile;
  if (!fs::is_regular_file(LinkStatus(manifest))) return {};
  std::error_code error;
  if (fs::file_size(manifest, error) > MaxManifestBytes || error) return {};
  std::ifstream in(manifest, std::ios::binary);
  std::string line;
  // The file is read in binary, so a manifest whose line ends became CR LF does not match and
  // counts as none.
  if (!std::getline(in, line) || line != ManifestHeading) return {};
  std::set<std::string> files;
  while (std::getline(in, line))
    if (IsGalleryFileName(line)) files.insert(line);
  files.insert(GalleryManifestFile);
  return files;
}

void WriteGalleryManifest(const std::string& folder, const std::set<std::string>& files) {
  std::string text = std::string(ManifestHeading) + "\n";
  for (const std::string& file : files) text += file + "\n";
  const std::string path = (fs::path(folder) / GalleryManifestFile).string();
  try {
    WriteFileSafely(path, text);
  } catch (const ESafeFileError& error) {
    throw EGalleryError("cannot write " + path + ": " + error.what());
  }
}

std::vector<std::string> GalleryConflicts(const std::string& folder,
                                          const std::vector<std::string>& wanted,
                                          const std::set<std::string>& earlier) {
  std::vector<std::string> conflicts;
  std::set<std::string> foldersLookedAt;
  for (const std::string& relative : wanted) {
    const std::string subfolder = FolderOf(relative);
    if (!subfolder.empty() && foldersLookedAt.insert(subfolder).second) {
      const fs::file_status status = LinkStatus(fs::path(folder) / subfolder);
      if (fs::exists(status) && !fs::is_directory(status)) conflicts.push_back(subfolder);
    }
    const fs::file_status status = LinkStatus(fs::path(folder) / relative);
    if (!fs::exists(status)) continue;
    // A listed name is a conflict too when a folder or a link now stands in its place.
    if (!earlier.count(relative) || !fs::is_regular_file(status)) conflicts.push_back(relative);
  }
  return conflicts;
}

TGalleryFolderCheck CheckGalleryFolder(const std::string& folder, const TGallery& gallery) {
  TGalleryFolderCheck check;
  std::error_code error;
  // Follows links, unlike LinkStatus: the gallery's folder itself may be a link to a folder.
  const fs::file_status status = fs::status(folder, error);
  if (!fs::exists(status)) return check;
  if (!fs::is_directory(status)) {
    check.Problem = folder + " is a file, not a folder";
    return check;
  }
  const std::set<std::string> earlier = EarlierGalleryFiles(folder);
  fs::recursive_directory_iterator entry(folder, error), end;
  if (error) {
    check.Problem = "cannot read the folder " + folder + ": " + error.message();
    return check;
  }
  for (; entry != end; entry.increment(error)) {
    if (error) {
      check.Problem = "cannot read the folder " + folder + ": " + error.message();
      return check;
    }
    // Set for folders too: a folder that holds only empty subfolders is not empty, yet both counts
    // stay as they were.
    check.Empty = false;
    const fs::file_status kind = entry->symlink_status(error);
    if (fs::is_directory(kind)) continue;
    // With forward slashes on every platform, as the names in the manifest have them.
    const std::string relative = entry->path().lexically_relative(folder).generic_string();
    if (earlier.count(relative) && fs::is_regular_file(kind))
      ++check.EarlierGalleryFiles;
    else
      ++check.OtherFiles;
  }
  check.Conflicts = GalleryConflicts(folder, GalleryFiles(gallery), earlier);
  return check;
}
