// The gallery's own files in its folder: the list it keeps of them (the
// manifest), and the check that a new gallery replaces nothing else.
#pragma once

#include <set>
#include <string>
#include <vector>

// The files the manifest in Folder lists, relative to Folder. A line that
// is not the name of a file a gallery writes (a path that leaves the
// folder, a name of another kind) is not taken, so that a damaged or
// hostile list never makes a gallery touch another file. Empty when there
// is no manifest, or it is not one.
std::set<std::string> EarlierGalleryFiles(const std::string& folder);

// Whether the text is the name of a file a gallery writes, relative to its
// folder.
bool IsGalleryFileName(const std::string& relative);

// Writes the manifest of Folder through the safe-file writer.
void WriteGalleryManifest(const std::string& folder, const std::set<std::string>& files);

// The paths of Wanted (relative to Folder) that something the gallery did
// not write takes: an existing file the manifest does not list, a link, a
// folder, or a file where one of the gallery's folders goes.
std::vector<std::string> GalleryConflicts(const std::string& folder,
                                          const std::vector<std::string>& wanted,
                                          const std::set<std::string>& earlier);
