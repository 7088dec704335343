// The text files of a gallery: its pages, style sheet, script and network
// drawings, and where each file goes in the folder. Plain functions of the
// gathered gallery, so that a test reads a page without writing a folder.
#pragma once

#include <string>
#include <vector>

#include "uGallery.h"

inline constexpr const char* GalleryIndexFile = "index.html";
inline constexpr const char* GalleryLineageFile = "lineage.html";
inline constexpr const char* GalleryStyleFile = "style.css";
inline constexpr const char* GalleryScriptFile = "gallery.js";
// The list of what the gallery wrote, so that the next gallery into the
// folder knows which files are its own.
inline constexpr const char* GalleryManifestFile = ".visaro-gallery";
// The folders of the files each image has.
inline constexpr const char* GalleryPagesFolder = "pages";
inline constexpr const char* GalleryPicturesFolder = "pictures";
inline constexpr const char* GalleryThumbnailsFolder = "thumbnails";
inline constexpr const char* GalleryNetworksFolder = "networks";

// The size of a network drawing: the diagram's layout with its margin.
inline constexpr int GalleryNetworkWidth = 440;
inline constexpr int GalleryNetworkHeight = 250;

// The files of one image, relative to the gallery's folder.
std::string GalleryPagePath(const TGalleryImage& image);
std::string GalleryPicturePath(const TGalleryImage& image);
std::string GalleryThumbnailPath(const TGalleryImage& image);
std::string GalleryNetworkPath(const TGalleryImage& image);

// Every file the gallery writes, relative to its folder, the list of them
// included: the images' files first, then the pages that link to them.
std::vector<std::string> GalleryFiles(const TGallery& gallery);

std::string GalleryIndexPage(const TGallery& gallery, const TGallerySettings& settings);
// The branch's generations one below the other, the clicked images marked.
std::string GalleryLineagePage(const TGallery& gallery, const TGallerySettings& settings);
std::string GalleryImagePage(const TGallery& gallery, int image, const TGallerySettings& settings);
std::string GalleryStyleSheet();
std::string GalleryScript();

// The network as the God Mode window draws it (link numbers, no jitter),
// as an SVG file. Lays the genotype out, as every drawing does.
std::string GalleryNetworkDrawing(TGenotype& genotype, const std::string& title);

// A text as a file name: lower-case letters and digits, other runs of
// characters a dash, at most 40 characters; empty when nothing is left.
std::string FileNameStem(const std::string& text);
