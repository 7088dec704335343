// A gallery: a folder of static web pages that shows a collection of
// favourites, or a branch of the history, to anyone with a browser. It holds
// an index of thumbnails, a page per image (the full picture, its network as
// SVG, its options, and for a branch the images it was bred from and into),
// and for a branch a lineage view. Every link is relative, so the folder
// opens from the disk and works on any static web host.
//
// A gallery is gathered first (GalleryOfCollections, GalleryOfBranch), on
// the thread that owns the store or the history, and written afterwards
// (WriteGallery), which touches no state of the engine: it may run on a
// worker thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Noise.h"
#include "uNeatClasses.h"
#include "uPatternRenderer.h"

class TFavoritesStore;
class THistoryDatabase;

// What is asked for is not there, or cannot be read or written; the message
// says what and where.
class EGalleryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The writing was cancelled between two images. The files written so far
// stay and are listed as the gallery's own, so that the next gallery into
// the folder replaces them.
class EGalleryCancelled : public std::runtime_error {
 public:
  EGalleryCancelled() : std::runtime_error("The gallery was cancelled") {}
};

inline constexpr int NoGalleryImage = -1;

struct TGalleryImage {
  // The stem of its files: unique in the gallery, of letters, digits and
  // dashes only.
  std::string Name;
  // "Generation 12, image 3", or the favourite's name.
  std::string Title;
  std::unique_ptr<TGenotype> Genotype;
  TRenderOptions Options;
  // A favourite's collection, and its place among the gallery's from 1;
  // empty and 0 on a branch.
  std::string Collection;
  int CollectionNumber = 0;
  // Its generation (an index of TGallery::Generations); -1 for a favourite.
  int Generation = -1;
  // Its place, from 0: in the grid, or in the collection.
  int Slot = 0;
  // The clicks it had when the branch's next generation was bred from its
  // grid (or, for the last grid, as it was left).
  int Clicks = 0;
  bool Locked = false;
  // Images of the generation before that its breeding chose parents from:
  // the clicked ones, or all when none was clicked.
  std::vector<int> Parents;
  // Images of the next generation bred with it as a possible parent.
  std::vector<int> Children;
  // The image of the generation before with the very same network (a
  // locked image, or the best one kept), or NoGalleryImage.
  int SameAs = NoGalleryImage;
};

// A grid on the branch, in the order of the branch.
struct TGalleryGeneration {
  // Its ID in the history, as visaro-cli history list shows it.
  std::int64_t Node = 0;
  std::int64_t Session = 0;
  // The ID of the generation it was bred from, as the history records it;
  // 0 for a root.
  std::int64_t Parent = 0;
  // The number the History window shows.
  int Number = 0;
  std::string SessionHeading;
  std::vector<int> Images;
  // Generations bred from this grid that are not on the branch.
  int OtherBranches = 0;
  // Whether the grid came from a restart rather than a breeding.
  bool Restart = false;
};

struct TGallery {
  std::string Title;
  // One sentence on where it comes from.
  std::string Description;
  // Empty for favourites: they record no lineage.
  std::vector<TGalleryGeneration> Generations;
  std::vector<TGalleryImage> Images;
  // What could not be shown, one sentence each (a favourite that does not
  // read); the rest of the gallery is written.
  std::vector<std::string> Skipped;
  // The population the genotypes belong to, and the program's noise field
  // (made where the engine's generator may be drawn from).
  std::unique_ptr<TNEATPopulation> Population;
  std::unique_ptr<const TNoise> Noise;

  bool HasLineage() const { return !Generations.empty(); }
};

// The favourites of every collection of the store, or of the first
// collection named Collection, in the order of the file. The store must be
// open. EGalleryError when there is no such collection or nothing to show.
// The engine's random generator and object cache are left as they were.
TGallery GalleryOfCollections(const TFavoritesStore& store,
                              const std::optional<std::string>& collection);

// Every image of every generation on the branch that leads from its root to
// the generation with ID Node. EGalleryError when there is no such
// generation or a grid on the way does not read. The engine's random
// generator and object cache are left as they were.
TGallery GalleryOfBranch(const THistoryDatabase& database, std::int64_t node);

// The generation a branch gallery leads to when none is asked for: the one
// the program offers to continue, the newest that was worked on (see
// LeftOffGeneration); EGalleryError when the history holds none.
std::int64_t NewestWorkedOnGeneration(const THistoryDatabase& database);

struct TGallerySettings {
  // The full picture of each page: four times the grid's images.
  int PictureWidth = 4 * 210;
  int PictureHeight = 4 * 128;
  // The thumbnails: as the grid shows the images.
  int ThumbnailWidth = 210;
  int ThumbnailHeight = 128;
  // Images written at once: while one is drawn on the renderer's threads,
  // another's thumbnail, drawing and page are encoded and written. 1 writes
  // them strictly one after the other.
  int ImagesAtOnce = 2;
  // Whether each full picture carries its genes (its network, options and
  // place in the history or the favourites), as every picture the program
  // writes does.
  bool Genes = true;
};

// What the folder holds before a gallery is written into it.
struct TGalleryFolderCheck {
  // Nothing there, or an empty folder: nothing to ask.
  bool Empty = true;
  // Files and folders an earlier gallery wrote there (its list of them is
  // kept in the folder); these the new gallery may replace or remove.
  int EarlierGalleryFiles = 0;
  // Everything else in the folder (the gallery never touches it).
  int OtherFiles = 0;
  // Paths the gallery needs that something it did not write takes; the
  // gallery cannot be written there while they are.
  std::vector<std::string> Conflicts;
  // Why the folder cannot take a gallery at all (a file of that name, a
  // folder that cannot be read); empty when it can.
  std::string Problem;
};

// Looks at Folder without changing it.
TGalleryFolderCheck CheckGalleryFolder(const std::string& folder, const TGallery& gallery);

// Called after each image with the images done and their count, from the
// thread that wrote it, never from two at once.
using TGalleryProgress = std::function<void(int done, int total)>;

struct TGalleryWritten {
  int Images = 0;
  int Files = 0;
  // Files of an earlier gallery that this one no longer has.
  int Removed = 0;
};

// Writes the gallery into Folder, made when missing: every file through the
// safe-file writer, the pictures through the image files of the program's
// exports. A folder that is not empty must be allowed (OverwriteAllowed):
// the user was asked. Only files an earlier gallery wrote are replaced or
// removed; anything else in the way is an EGalleryError before a file is
// written. Cancel is looked at before each image (EGalleryCancelled); the
// first failure stops the images not yet begun and is thrown. The
// genotypes' run state and drawing layout change; nothing else of the
// gallery does.
TGalleryWritten WriteGallery(TGallery& gallery, const std::string& folder,
                             const TGallerySettings& settings, bool overwriteAllowed,
                             const TGalleryProgress& progress = {},
                             const std::atomic<bool>* cancel = nullptr);
