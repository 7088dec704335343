// Writing a gallery into a folder: its files are what the program's image
// files and pages give, it never touches a file it did not write, and a
// gallery stopped half-way or failing leaves every file whole and listed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "uFavoritesStore.h"
#include "uFileBytes.h"
#include "uGallery.h"
#include "uGalleryFixtures.h"
#include "uGalleryFolder.h"
#include "uGalleryPages.h"
#include "uImageExport.h"
#include "uImageFiles.h"
#include "uPictureGenes.h"
#include "uSafeFile.h"
#include "uScratchFolder.h"
#include "uTransferFunctionClasses.h"

namespace fs = std::filesystem;

namespace {

using ::testing::HasSubstr;

// Small pictures, so that a test writes a gallery in moments.
TGallerySettings SmallPictures() {
  // Tests that compare with an export or a thumbnail of their own repeat these sizes as numbers,
  // so a change here has to be made there too. Settings not named keep their defaults.
  TGallerySettings settings;
  settings.PictureWidth = 42;
  settings.PictureHeight = 26;
  settings.ThumbnailWidth = 21;
  settings.ThumbnailHeight = 13;
  return settings;
}

// Paths are relative with forward slashes, as GalleryFiles gives them, so the sets can be
// compared. Links to files are listed under their own name, dangling ones included, because only
// directories are passed over.
std::set<std::string> FilesUnder(const fs::path& folder) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (!entry.is_directory())
      files.insert(entry.path().lexically_relative(folder).generic_string());
  return files;
}

class GalleryWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterGaussianTransferFunction();
    WriteBytes(Folder.File("Images.xml"), GalleryStoreText());
  }
  // The hook outlives the test that sets it; without this, a test that ended early would leave its
  // faults to the next one.
  void TearDown() override { SetSafeFileFaultHook({}); }

  // Reads the store afresh at each call, so two galleries from it share nothing and can be
  // compared. Without a collection it gathers them all, which makes four images.
  TGallery Favourites(const std::optional<std::string>& collection = std::nullopt) {
    TFavoritesStore store(Folder.File("Images.xml"));
    store.Open();
    return GalleryOfCollections(store, collection);
  }

  // The gallery is gone on return; a test that needs its file names gathers an equal one with
  // Favourites.
  TGalleryWritten Write(const std::optional<std::string>& collection, bool overwriteAllowed) {
    TGallery gallery = Favourites(collection);
    return WriteGallery(gallery, Output.string(), SmallPictures(), overwriteAllowed);
  }

  TScratchFolder Folder;
  // Only a path at first: the folder is not created here, so a test can begin with none, with one
  // of its own, or with a file in its place.
  const fs::path Output = Folder.Path() / "gallery";
};

TEST_F(GalleryWriterTest, WritesEveryFileAndListsThem) {
  TGallery gallery = Favourites();
  const TGalleryWritten written = WriteGallery(gallery, Output.string(), SmallPictures(), false);
  EXPECT_EQ(written.Images, 4);
  EXPECT_EQ(written.Removed, 0);
  const std::vector<std::string> files = GalleryFiles(gallery);
  EXPECT_EQ(written.Files, static_cast<int>(files.size()));
  // Compared as whole sets, so a file too many, such as a temporary one left behind, fails as
  // surely as a missing one.
  EXPECT_EQ(FilesUnder(Output), std::set<std::string>(files.begin(), files.end()));
  // What a later run reads back from the list has to be the same set, the list's own file
  // included.
  EXPECT_EQ(EarlierGalleryFiles(Output.string()),
            std::set<std::string>(files.begin(), files.end()));
}

TEST_F(GalleryWriterTest, PicturesAreTheProgramsExportsAndThumbnailsTheGridsPictures) {
  TGallery gallery = Favourites();
  WriteGallery(gallery, Output.string(), SmallPictures(), false);
  // The expected files are made from a second gallery, so nothing that writing did to the first
  // can affect both sides.
  TGallery again = Favourites();
  TGalleryImage& image = again.Images[1];
  // The trailing underscore is needed because export is a keyword in C++.
  TImageExportSettings export_;
  export_.Width = 42;
  export_.Height = 26;
  // The genes are part of the PNG's bytes, so the network, its options and the favourite's
  // collection and title all have to match for the files to be equal.
  export_.Genes = NetworkXml(*image.Genotype, PictureOptionsOf(*image.Genotype, image.Options),
                             {.Favorite = TFavoriteLineage{image.Collection, image.Title}});
  ExportImage(*image.Genotype, *again.Noise, image.Options, export_, Folder.File("export.png"));
  EXPECT_EQ(ReadBytes(Output / GalleryPicturePath(image)), ReadBytes(Folder.File("export.png")));
  // The thumbnail size of SmallPictures. It is rendered at that size and not scaled down from the
  // picture.
  TPixelBuffer thumbnail(21, 13);
  thumbnail.Clear(Color32(0, 0, 0));
  RenderGenotype(*image.Genotype, thumbnail, 1, *again.Noise, image.Options);
  SaveImage(thumbnail, Folder.File("thumbnail.jpg"));
  EXPECT_EQ(ReadBytes(Output / GalleryThumbnailPath(image)),
            ReadBytes(Folder.File("thumbnail.jpg")));
  // The page is rebuilt for index 1, the same image as above, and with the same settings.
  EXPECT_EQ(ReadBytes(Output / GalleryPagePath(image)),
            GalleryImagePage(again, 1, SmallPictures()));
  EXPECT_EQ(ReadBytes(Output / GalleryNetworkPath(image)),
            GalleryNetworkDrawing(*image.Genotype, "The network of " + image.Title));
}

TEST_F(GalleryWriterTest, PicturesWithoutGenesAreThePlainExports) {
  TGallery gallery = Favourites();
  TGallerySettings settings = SmallPictures();
  settings.Genes = false;
  WriteGallery(gallery, Output.string(), settings, false);
  TGallery again = Favourites();
  const TGalleryImage& image = again.Images[1];
  // Genes is left unset here, so equal bytes show that turning them off adds nothing to the
  // picture.
  TImageExportSettings export_;
  export_.Width = 42;
  export_.Height = 26;
  ExportImage(*image.Genotype, *again.Noise, image.Options, export_, Folder.File("export.png"));
  EXPECT_EQ(ReadBytes(Output / GalleryPicturePath(image)), ReadBytes(Folder.File("export.png")));
}

TEST_F(GalleryWriterTest, ANonEmptyFolderIsWrittenIntoOnlyWhenAllowed) {
  fs::create_directories(Output);
  WriteBytes(Output / "notes.txt", "mine");
  const TGallery gallery = Favourites();
  const TGalleryFolderCheck check = CheckGalleryFolder(Output.string(), gallery);
  EXPECT_FALSE(check.Empty);
  EXPECT_EQ(check.OtherFiles, 1);
  // A file of the user's counts as another file, but is a conflict only when it has a name the
  // gallery needs.
  EXPECT_TRUE(check.Conflicts.empty());
  EXPECT_THROW(Write(std::nullopt, false), EGalleryError);
  // The refusal has to come before the first write, so the folder holds just what it held.
  EXPECT_EQ(FilesUnder(Output), std::set<std::string>{"notes.txt"});

  Write(std::nullopt, true);
  EXPECT_EQ(ReadBytes(Output / "notes.txt"), "mine");
  EXPECT_TRUE(fs::exists(Output / GalleryIndexFile));
}

TEST_F(GalleryWriterTest, AFileItDidNotWriteInItsWayStopsItBeforeItWritesAnything) {
  // Place puts something in the gallery's way, and Conflict is the path that the error has to
  // name.
  const struct {
    const char* Name;
    std::function<void(const fs::path&)> Place;
    const char* Conflict;
  } cases[] = {
      {"the user's index",
       [](const fs::path& folder) { WriteBytes(folder / "index.html", "mine"); }, "index.html"},
      {"a file named like a folder",
       [](const fs::path& folder) { WriteBytes(folder / "pages", "mine"); }, "pages"},
      {"a link where a picture goes",
       [](const fs::path& folder) {
         fs::create_directories(folder / "pictures");
         // The link leads nowhere, since no elsewhere.png is made. A check that follows links
         // would find nothing there, so the link itself has to be noticed.
         fs::create_symlink("../elsewhere.png", folder / "pictures" / "waves.png");
       },
       "pictures/waves.png"},
  };
  for (const auto& each : cases) {
    // Starts each case from an empty folder, so that what one case placed is not in the way of the
    // next.
    fs::remove_all(Output);
    fs::create_directories(Output);
    each.Place(Output);
    // Taken after Place, so the comparison at the end also shows that the file in the way is still
    // there.
    const std::set<std::string> before = FilesUnder(Output);
    try {
      // Overwriting is allowed, and the write still has to be refused: the permission covers a
      // folder with files in it, not files the gallery did not write.
      Write(std::nullopt, true);
      ADD_FAILURE() << each.Name << ": written";
    } catch (const EGalleryError& error) {
      EXPECT_THAT(error.what(), HasSubstr(each.Conflict)) << each.Name;
      EXPECT_THAT(error.what(), HasSubstr("they are left alone")) << each.Name;
    }
    EXPECT_EQ(FilesUnder(Output), before) << each.Name;
  }
}

TEST_F(GalleryWriterTest, AnEarlierGallerysFilesAreReplacedAndWhatItNoLongerHasGoes) {
  Write(std::nullopt, false);
  // Put in a folder the gallery fills itself. It is not on the list of written files, and that
  // alone has to save it from the clearing.
  WriteBytes(Output / "pages" / "my-notes.html", "mine");
  const TGalleryWritten written = Write("Rings", true);
  TGallery rings = Favourites("Rings");
  std::vector<std::string> files = GalleryFiles(rings);
  std::set<std::string> expected(files.begin(), files.end());
  // The files of the smaller gallery and the user's page are all that may remain.
  expected.insert("pages/my-notes.html");
  // The four files of the favourite "Waves" went; the user's page stayed.
  EXPECT_EQ(written.Removed, 4);
  EXPECT_EQ(FilesUnder(Output), expected);
  EXPECT_EQ(ReadBytes(Output / "pages" / "my-notes.html"), "mine");
}

TEST_F(GalleryWriterTest, AHostileListOfFilesNeverMakesItTouchAnotherFile) {
  fs::create_directories(Output / "pages");
  WriteBytes(Folder.Path() / "victim.txt", "keep me");
  WriteBytes(Output / "notes.txt", "mine");
  // A name that a gallery could have written, but on disk it is a link out of the folder.
  fs::create_symlink(Folder.Path() / "victim.txt", Output / "pages" / "old-page.html");
  // The list names the victim by a parent folder, by its absolute path and by a path that starts
  // in pages and climbs out, then a file with a name no gallery uses, and last the link.
  WriteBytes(Output / GalleryManifestFile,
             "Visaro gallery, the files it wrote:\n../victim.txt\n" +
                 (Folder.Path() / "victim.txt").string() +
                 "\npages/../../victim.txt\nnotes.txt\npages/old-page.html\n");
  // Only the list's own file and the link's name get through the reading; the link passes because
  // its name alone fits.
  EXPECT_EQ(EarlierGalleryFiles(Output.string()),
            (std::set<std::string>{GalleryManifestFile, "pages/old-page.html"}));
  Write(std::nullopt, true);
  EXPECT_EQ(ReadBytes(Folder.Path() / "victim.txt"), "keep me");
  EXPECT_EQ(ReadBytes(Output / "notes.txt"), "mine");
  // Having passed by name, it is still left in place and not followed, although the new gallery
  // has no such page.
  EXPECT_TRUE(fs::is_symlink(Output / "pages" / "old-page.html"));
}

TEST_F(GalleryWriterTest, AFileWhereTheFolderGoesIsAProblem) {
  WriteBytes(Output, "a file");
  // The check reports this in Problem and does not throw; it is the writing that turns it into an
  // error.
  const TGalleryFolderCheck check = CheckGalleryFolder(Output.string(), Favourites());
  EXPECT_THAT(check.Problem, HasSubstr("is a file, not a folder"));
  EXPECT_THROW(Write(std::nullopt, true), EGalleryError);
  EXPECT_EQ(ReadBytes(Output), "a file");
}

TEST_F(GalleryWriterTest, SeveralImagesAtOnceWriteTheSameFiles) {
  TGallery gallery = Favourites();
  WriteGallery(gallery, Output.string(), SmallPictures(), false);
  TGallerySettings oneAtATime = SmallPictures();
  oneAtATime.ImagesAtOnce = 1;
  TGallery again = Favourites();
  WriteGallery(again, Folder.File("one-at-a-time"), oneAtATime, false);
  TGallerySettings fourAtOnce = SmallPictures();
  fourAtOnce.ImagesAtOnce = 4;
  std::vector<int> done;
  TGallery third = Favourites();
  // The callback adds to the vector without a lock, so it relies on calls that never overlap. The
  // numbers have to rise by one even when four images finish in another order than they began.
  WriteGallery(third, Folder.File("four-at-once"), fourAtOnce, false,
               [&](int images, int) { done.push_back(images); });
  EXPECT_EQ(done, (std::vector<int>{1, 2, 3, 4}));
  // Compares each file byte for byte, the list and the pages included, so neither the order of
  // finishing nor the number at once may leave a trace.
  for (const std::string& file : GalleryFiles(gallery)) {
    EXPECT_EQ(ReadBytes(Folder.Path() / "one-at-a-time" / file), ReadBytes(Output / file)) << file;
    EXPECT_EQ(ReadBytes(Folder.Path() / "four-at-once" / file), ReadBytes(Output / file)) << file;
  }
}

TEST_F(GalleryWriterTest, ProgressFollowsEveryImageAndACancelStopsBetweenImages) {
  TGallery gallery = Favourites();
  std::vector<std::pair<int, int>> steps;
  std::atomic<bool> cancel = false;
  TGallerySettings oneAtATime = SmallPictures();
  // With one image at a time, the cancel set after the second is certain to come before the third
  // begins; with more, the steps checked below could vary.
  oneAtATime.ImagesAtOnce = 1;
  EXPECT_THROW(WriteGallery(
                   gallery, Output.string(), oneAtATime, false,
                   [&](int done, int total) {
                     steps.push_back({done, total});
                     // Set from inside the progress call, so the writer has to look at it again
                     // before the next image.
                     if (done == 2) cancel = true;
                   },
                   &cancel),
               EGalleryCancelled);
  EXPECT_EQ(steps, (std::vector<std::pair<int, int>>{{1, 4}, {2, 4}}));
  // The pages that link to everything come last; every file is listed, so
  // that the next gallery into the folder replaces what this one wrote.
  EXPECT_FALSE(fs::exists(Output / GalleryIndexFile));
  // Index 1 is the second image, finished before the cancel; index 2 is the third and was never
  // begun.
  EXPECT_TRUE(fs::exists(Output / GalleryPagePath(gallery.Images[1])));
  EXPECT_FALSE(fs::exists(Output / GalleryPagePath(gallery.Images[2])));
  const std::vector<std::string> files = GalleryFiles(gallery);
  // The list names the whole gallery although only two images were written, so it has to be on
  // disk before them.
  EXPECT_EQ(EarlierGalleryFiles(Output.string()),
            std::set<std::string>(files.begin(), files.end()));
  TGallery again = Favourites();
  // The half-written files are on the list and so do not count as conflicts, but the folder is not
  // empty and overwriting has to be allowed.
  EXPECT_EQ(WriteGallery(again, Output.string(), SmallPictures(), true).Images, 4);
}

TEST_F(GalleryWriterTest, AnImageThatFailsStopsTheOthersAndIsNamed) {
  // Fails a single file at the last moment, when its contents are ready but not yet under the
  // final name, while other images may be under way.
  SetSafeFileFaultHook([](TSafeFileStage stage, const std::string& target) {
    if (stage == TSafeFileStage::sfsBeforeRename && target.ends_with("grey-rings-2.svg"))
      throw ESafeFileError("Input/output error", EIO);
  });
  TGallery gallery = Favourites();
  TGallerySettings settings = SmallPictures();
  settings.ImagesAtOnce = 3;
  try {
    WriteGallery(gallery, Output.string(), settings, false);
    FAIL() << "written";
  } catch (const EGalleryError& error) {
    // The error names the file by its path in the gallery and keeps the cause, even though several
    // images were being written.
    EXPECT_THAT(error.what(), HasSubstr("networks/grey-rings-2.svg: Input/output error"));
  }
  EXPECT_FALSE(fs::exists(Output / GalleryIndexFile));
  const std::vector<std::string> files = GalleryFiles(gallery);
  EXPECT_EQ(EarlierGalleryFiles(Output.string()),
            std::set<std::string>(files.begin(), files.end()));
}

TEST_F(GalleryWriterTest, AFailedWriteLeavesThePreviousFileWholeAndSaysWhich) {
  Write(std::nullopt, false);
  // Kept to compare with later. The second write is of "Rings" alone, whose index differs, so a
  // replaced file would show.
  const std::string index = ReadBytes(Output / GalleryIndexFile);
  SetSafeFileFaultHook([](TSafeFileStage stage, const std::string& target) {
    // The slash makes the match fit a file called exactly index.html, so that the others are
    // written as usual.
    if (stage == TSafeFileStage::sfsBeforeRename && target.ends_with("/index.html"))
      throw ESafeFileError("No space left on device", ENOSPC);
  });
  try {
    Write("Rings", true);
    FAIL() << "written";
  } catch (const EGalleryError& error) {
    EXPECT_THAT(error.what(), HasSubstr("index.html: No space left on device"));
  }
  // Taken out as soon as the failure has been seen, so the checks that follow run without it.
  SetSafeFileFaultHook({});
  EXPECT_EQ(ReadBytes(Output / GalleryIndexFile), index);
  // Nothing but the gallery's own files, none of them a temporary one.
  for (const std::string& file : FilesUnder(Output)) EXPECT_TRUE(IsGalleryFileName(file)) << file;
}

}  // namespace
