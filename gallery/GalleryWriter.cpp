// Writing a gallery into its folder: the images' files one image after the
// other, then the pages that link to them, the list of the gallery's own
// files kept up to date on the way.
#include <algorithm>
#include <exception>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include "uGallery.h"
#include "uGalleryFolder.h"
#include "uGalleryPages.h"
#include "uImageExport.h"
#include "uImageFiles.h"
#include "uPictureGenes.h"
#include "uPixelBuffer.h"
#include "uSafeFile.h"

namespace fs = std::filesystem;

namespace {

// How many conflicting names a message lists.
constexpr std::size_t ConflictsNamed = 3;

// Relative must not be an absolute path: joining one with the slash operator would drop the folder
// and yield the absolute path alone.
std::string PathIn(const std::string& folder, const std::string& relative) {
  return (fs::path(folder) / relative).string();
}

void WriteText(const std::string& folder, const std::string& relative, const std::string& text) {
  const std::string path = PathIn(folder, relative);
  try {
    WriteFileSafely(path, text);
  } catch (const ESafeFileError& error) {
    throw EGalleryError("cannot write " + path + ": " + error.what());
  }
}

// Where the image comes from, for its genes.
TPictureLineage LineageOf(const TGallery& gallery, const TGalleryImage& image) {
  TPictureLineage lineage;
  // A favourite has generation -1, which is no index into Generations, so it must return before
  // the lookup below.
  if (image.Generation < 0) {
    lineage.Favorite = TFavoriteLineage{image.Collection, image.Title};
    return lineage;
  }
  const TGalleryGeneration& generation =
      gallery.Generations.at(static_cast<std::size_t>(image.Generation));
  // Slot counts from 0 while the genes count images from 1: slot 2 is written as image 3.
  lineage.History = THistoryLineage{.Session = generation.Session,
                                    .Generation = generation.Node,
                                    .Number = generation.Number,
                                    .Parent = generation.Parent,
                                    .Image = image.Slot + 1};
  return lineage;
}

// The one place the gallery writes a picture a visitor downloads: through
// the program's image export, with its genes, as every picture the program
// writes.
void WritePicture(TGallery& gallery, TGalleryImage& image, const TGallerySettings& settings,
                  const std::string& path) {
  TImageExportSettings picture;
  picture.Width = settings.PictureWidth;
  picture.Height = settings.PictureHeight;
  picture.Format = TImageFileFormat::ifPNG;
  if (settings.Genes) {
    try {
      // LineageOf runs inside this try as well, so a generation index out of range, which makes
      // at() throw, is also reported as an EGalleryError naming the image.
      picture.Genes = NetworkXml(*image.Genotype, PictureOptionsOf(*image.Genotype, image.Options),
                                 LineageOf(gallery, image));
    } catch (const std::exception& error) {
      throw EGalleryError("the genes of " + image.Title + " cannot be written: " + error.what());
    }
  }
  try {
    ExportImage(*image.Genotype, *gallery.Noise, image.Options, picture, path);
  } catch (const EImageExportError& error) {
    throw EGalleryError(error.what());
  }
}

// The thumbnail as the grid shows the image, as a small JPEG file.
void WriteThumbnail(TGallery& gallery, TGalleryImage& image, const TGallerySettings& settings,
                    TPixelBuffer& bitmap, const std::string& path) {
  // The buffer is shared by the images one writer handles in turn, so it is sized and cleared anew
  // before each drawing.
  bitmap.SetSize(settings.ThumbnailWidth, settings.ThumbnailHeight);
  bitmap.Clear(Color32(0, 0, 0));
  RenderGenotype(*image.Genotype, bitmap, 1, *gallery.Noise, image.Options);
  try {
    SaveImage(bitmap, path);
  } catch (const EImageFileError& error) {
    throw EGalleryError(error.what());
  }
}

// Writes one image's four files in turn on the calling thread. The steps share the image's
// genotype, whose run state and layout change as it is drawn, so they must not be spread over
// threads. The page comes last, after the files it links to.
void WriteImageFiles(TGallery& gallery, int index, const TGallerySettings& settings,
                     const std::string& folder, TPixelBuffer& thumbnail) {
  TGalleryImage& image = gallery.Images.at(static_cast<std::size_t>(index));
  WritePicture(gallery, image, settings, PathIn(folder, GalleryPicturePath(image)));
  WriteThumbnail(gallery, image, settings, thumbnail, PathIn(folder, GalleryThumbnailPath(image)));
  WriteText(folder, GalleryNetworkPath(image),
            GalleryNetworkDrawing(*image.Genotype, "The network of " + image.Title));
  WriteText(folder, GalleryPagePath(image), GalleryImagePage(gallery, index, settings));
}

// Writes the images' files on a few threads, each taking the next image
// not yet begun, so that the renderer's threads are kept busy while the
// small files of another image are encoded and written.
class TImageWriters {
 public:
  TImageWriters(TGallery& gallery, const TGallerySettings& settings, const std::string& folder,
                const TGalleryProgress& progress, const std::atomic<bool>* cancel)
      : FGallery(gallery),
        FSettings(settings),
        FFolder(folder),
        FProgress(progress),
        FCancel(cancel) {}

  // Returns only when every writer has finished, so the references the object holds need to last
  // no longer than this call. Throws the first failure recorded, a cancellation included.
  void Run(int total) {
    FTotal = total;
    // The inner max keeps the upper bound at 1 or more when there are no images, as clamp
    // requires. Two at once with a single image gives one writer, and a setting of 0 or less also
    // gives one.
    const int writers = std::clamp(FSettings.ImagesAtOnce, 1, std::max(1, total));
    std::vector<std::thread> threads;
    // Counts from 1 because the calling thread is a writer too: two writers start one extra
    // thread.
    for (int i = 1; i < writers; ++i) threads.emplace_back([this] { Work(); });
    Work();
    for (std::thread& thread : threads) thread.join();
    // Read without the mutex, which is possible only after the joins above.
    if (FFailure) std::rethrow_exception(FFailure);
  }

 private:
  void Work() {
    TPixelBuffer thumbnail;
    for (;;) {
      if (FStop.load()) return;
      if (FCancel && FCancel->load()) {
        Fail(std::make_exception_ptr(EGalleryCancelled()));
        return;
      }
      // The atomic increment hands each index to one writer only. With 3 images and 2 writers the
      // indexes 0, 1 and 2 are worked on, and 3 and 4 end the two loops.
      const int index = FNext.fetch_add(1);
      if (index >= FTotal) return;
      try {
        WriteImageFiles(FGallery, index, FSettings, FFolder, thumbnail);
        // Held during the callback, so calls never overlap and the counts arrive in rising order,
        // whichever image finished. The lock ends with the try block: if the callback throws, Fail
        // can take the same mutex, which is not recursive.
        const std::lock_guard lock(FProgressMutex);
        ++FDone;
        if (FProgress) FProgress(FDone, FTotal);
      } catch (...) {
        Fail(std::current_exception());
        return;
      }
    }
  }

  void Fail(std::exception_ptr failure) {
    const std::lock_guard lock(FProgressMutex);
    // Later failures are dropped, so the caller sees the one that stopped the work. The other
    // writers see FStop before their next image and finish the one in hand.
    if (!FFailure) FFailure = std::move(failure);
    FStop = true;
  }

  TGallery& FGallery;
  const TGallerySettings& FSettings;
  const std::string& FFolder;
  const TGalleryProgress& FProgress;
  const std::atomic<bool>* FCancel;
  // Set before the threads start and only read afterwards, so it need not be atomic.
  int FTotal = 0;
  std::atomic<int> FNext = 0;
  std::atomic<bool> FStop = false;
  // Guards FDone and FFailure as well as the progress callback.
  std::mutex FProgressMutex;
  int FDone = 0;
  std::exception_ptr FFailure;
};

// Names the first three conflicts and counts the rest: five files a to e give "a, b, c and 2
// more".
std::string ConflictMessage(const std::string& folder, const std::vector<std::string>& conflicts) {
  std::string names;
  for (std::size_t i = 0; i < conflicts.size() && i < ConflictsNamed; ++i)
    names += (i == 0 ? "" : ", ") + conflicts[i];
  if (conflicts.size() > ConflictsNamed)
    names += " and " + std::to_string(conflicts.size() - ConflictsNamed) + " more";
  return folder + " holds files that no earlier gallery wrote where the gallery's files go (" +
         names + "); they are left alone: move them, or choose another folder";
}

void MakeFolders(const std::string& folder) {
  for (const char* subfolder : {GalleryPagesFolder, GalleryPicturesFolder, GalleryThumbnailsFolder,
                                GalleryNetworksFolder}) {
    std::error_code error;
    // Makes the gallery's folder too when it is missing. A folder already there returns false
    // without an error, so the error code is tested and not the result.
    fs::create_directories(fs::path(folder) / subfolder, error);
    if (error)
      throw EGalleryError("cannot make the folder " + PathIn(folder, subfolder) + ": " +
                          error.message());
  }
}

// Removes the files of the earlier gallery that this one does not have;
// returns how many.
int RemoveOutdated(const std::string& folder, const std::set<std::string>& earlier,
                   const std::set<std::string>& current) {
  int removed = 0;
  for (const std::string& relative : earlier) {
    // The manifest is among the current files, so it is never removed here.
    if (current.count(relative)) continue;
    const fs::path path = fs::path(folder) / relative;
    std::error_code error;
    // symlink_status does not follow links: a link or folder now standing under a listed name is
    // left alone, and a file already gone is skipped uncounted.
    if (!fs::is_regular_file(fs::symlink_status(path, error))) continue;
    if (fs::remove(path, error)) ++removed;
  }
  return removed;
}

}  // namespace

// Runs in a fixed order: refusals first, then folders, a manifest of old and new files, the
// images, the shared pages, the removal of outdated files and the final manifest. An exception on
// the way leaves the wider manifest in place.
TGalleryWritten WriteGallery(TGallery& gallery, const std::string& folder,
                             const TGallerySettings& settings, bool overwriteAllowed,
                             const TGalleryProgress& progress, const std::atomic<bool>* cancel) {
  const TGalleryFolderCheck check = CheckGalleryFolder(folder, gallery);
  if (!check.Problem.empty()) throw EGalleryError(check.Problem);
  if (!check.Empty && !overwriteAllowed)
    throw EGalleryError(folder +
                        " is not empty; the gallery goes into it only when that is "
                        "allowed");
  // Permission to overwrite does not cover these files, so this is tested even when it was given.
  if (!check.Conflicts.empty()) throw EGalleryError(ConflictMessage(folder, check.Conflicts));

  MakeFolders(folder);
  const std::vector<std::string> files = GalleryFiles(gallery);
  const std::set<std::string> current(files.begin(), files.end());
  // Must be read before the manifest is replaced below; the removal at the end works from this
  // copy.
  const std::set<std::string> earlier = EarlierGalleryFiles(folder);
  // Listed before they are written: whatever stops the writing, the next
  // gallery knows every file of this one as its own.
  std::set<std::string> both = earlier;
  // Earlier files a and b with current files b and c give a, b and c, so a stays listed until it
  // is removed.
  both.insert(current.begin(), current.end());
  WriteGalleryManifest(folder, both);

  const int total = static_cast<int>(gallery.Images.size());
  TImageWriters(gallery, settings, folder, progress, cancel).Run(total);
  WriteText(folder, GalleryStyleFile, GalleryStyleSheet());
  WriteText(folder, GalleryScriptFile, GalleryScript());
  if (gallery.HasLineage())
    WriteText(folder, GalleryLineageFile, GalleryLineagePage(gallery, settings));
  WriteText(folder, GalleryIndexFile, GalleryIndexPage(gallery, settings));

  TGalleryWritten written;
  written.Images = total;
  written.Files = static_cast<int>(files.size());
  written.Removed = RemoveOutdated(folder, earlier, current);
  // Narrowed only after the removal: until then the manifest still names the outdated files.
  WriteGalleryManifest(folder, current);
  return written;
}
