// Gathering a gallery: the favourites of a store, and the grids of a branch
// of the history with what each image was bred from; what is not there.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "uFavoritesStore.h"
#include "uFileBytes.h"
#include "uGallery.h"
#include "uGalleryFixtures.h"
#include "uHistoryDatabase.h"
#include "uImageProgram.h"
#include "uNEATRandom.h"
#include "uScratchFolder.h"
#include "uTransferFunctionClasses.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The names in gallery order, so that one ElementsAre checks both the naming and the sequence.
std::vector<std::string> Names(const TGallery& gallery) {
  std::vector<std::string> names;
  for (const TGalleryImage& image : gallery.Images) names.push_back(image.Name);
  return names;
}

// The index of image Slot (from 1) of the gallery's generation Number.
int ImageOf(const TGallery& gallery, int number, int slot) {
  // Finds the generation by its Number rather than its position, then turns the slot, which counts
  // from 1, into an index from 0. What comes back is an index into the gallery's flat Images list:
  // with grids of twelve, image 10 of generation 2 is 12 + 9 = 21. A slot beyond the grid, or slot
  // 0, makes at() throw.
  for (const TGalleryGeneration& generation : gallery.Generations)
    if (generation.Number == number)
      return generation.Images.at(static_cast<std::size_t>(slot - 1));
  // Throwing ends the test with an error that names the number, where a made-up index would
  // quietly check the wrong image.
  throw std::out_of_range("no generation " + std::to_string(number));
}

// Each test gets a history of its own in a scratch folder, recorded anew by SetUp. The tests then
// open the file read-only and compare the gallery with the nodes in Recorded and with the networks
// Model still holds.
class GalleryOfBranchTest : public ::testing::Test {
 protected:
  void SetUp() override { Recorded = RecordBranches(Model, File); }

  TScratchFolder Folder;
  // Initialized from Folder, so it has to stay declared after it.
  const std::string File = Folder.File("history.sqlite");
  TImageEvolutionModel Model;
  TRecordedBranches Recorded;
};

TEST_F(GalleryOfBranchTest, GoesFromTheRestartToTheGenerationAskedFor) {
  const THistoryDatabase database(File, THistoryDatabase::TReadOnly{});
  const TGallery gallery = GalleryOfBranch(database, Recorded.BranchTip);
  // An assertion that ends the test, because the checks below index three generations.
  ASSERT_EQ(gallery.Generations.size(), 3u);
  EXPECT_EQ(gallery.Generations[0].Number, 1);
  EXPECT_TRUE(gallery.Generations[0].Restart);
  EXPECT_FALSE(gallery.Generations[1].Restart);
  EXPECT_EQ(gallery.Generations[2].Node, Recorded.BranchTip);
  EXPECT_EQ(gallery.Images.size(), 3u * FixtureGridImages);
  // Images is one list across the generations: index 13 is past the twelve images of generation 1
  // and so the second of generation 2.
  EXPECT_EQ(gallery.Images[13].Name, "generation-2-image-02");
  EXPECT_EQ(gallery.Images[13].Title, "Generation 2, image 2");
  EXPECT_TRUE(gallery.Images[13].Options.UseColor);
  // Generation 2 has a child on the branch and the first generation 3 beside it.
  EXPECT_EQ(gallery.Generations[1].OtherBranches, 1);
  EXPECT_EQ(gallery.Generations[2].OtherBranches, 0);
  EXPECT_THAT(gallery.Title, HasSubstr("generation 3"));
  // Only the file's own name: the folders above it are nobody else's business.
  EXPECT_THAT(gallery.Description, HasSubstr("from history.sqlite."));
  EXPECT_THAT(gallery.Description, ::testing::Not(HasSubstr(Folder.Path().string())));
}

TEST_F(GalleryOfBranchTest, ShowsTheNetworksTheGridShowed) {
  const THistoryDatabase database(File, THistoryDatabase::TReadOnly{});
  TGallery gallery = GalleryOfBranch(database, Recorded.BranchTip);
  // Slots count from 1 as in the image names, while Model.Genotype counts from 0. After SetUp the
  // model still shows the grid of the branch's tip, which is generation 3.
  for (int slot = 1; slot <= FixtureGridImages; ++slot) {
    TPixelBuffer shown(42, 26);
    TPixelBuffer inGallery(42, 26);
    Model.Render(Model.Genotype(slot - 1), shown, 1);
    TGalleryImage& image = gallery.Images.at(static_cast<std::size_t>(ImageOf(gallery, 3, slot)));
    // The gallery's side is drawn with its own Noise and the image's own Options, so equal pixels
    // show that these came out of the history correctly along with the network.
    RenderGenotype(*image.Genotype, inGallery, 1, *gallery.Noise, image.Options);
    EXPECT_EQ(inGallery, shown) << "image " << slot;
  }
}

TEST_F(GalleryOfBranchTest, ClicksAreThoseOfThePressThatBredTheBranch) {
  const THistoryDatabase database(File, THistoryDatabase::TReadOnly{});
  const TGallery gallery = GalleryOfBranch(database, Recorded.BranchTip);
  // Gathered in grid order, so position n of the list belongs to image n + 1.
  std::vector<int> clicks;
  for (const int index : gallery.Generations[1].Images)
    clicks.push_back(gallery.Images.at(static_cast<std::size_t>(index)).Clicks);
  // Image 10 bred this branch; images 5 and 8 bred the other one.
  EXPECT_THAT(clicks, ElementsAre(0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0));
  // Image 3 of generation 1 is both clicked and locked; the lock is why the next test finds the
  // same network in slot 3 of the later grids.
  EXPECT_EQ(gallery.Images.at(static_cast<std::size_t>(ImageOf(gallery, 1, 3))).Clicks, 1);
  EXPECT_TRUE(gallery.Images.at(static_cast<std::size_t>(ImageOf(gallery, 1, 3))).Locked);
}

TEST_F(GalleryOfBranchTest, ImagesAreBredFromTheClickedOnesOrAreTheirVerySameNetworks) {
  const THistoryDatabase database(File, THistoryDatabase::TReadOnly{});
  const TGallery gallery = GalleryOfBranch(database, Recorded.BranchTip);
  // An index into gallery.Images, the same kind of value that SameAs, Parents and Children hold,
  // so they can be compared directly.
  const int liked = ImageOf(gallery, 2, 10);
  // The most clicked image stays in its place, and so does the locked one.
  const TGalleryImage& best = gallery.Images.at(static_cast<std::size_t>(ImageOf(gallery, 3, 10)));
  // A network that was carried over is told by SameAs alone and has no Parents, even though it was
  // itself the clicked one.
  EXPECT_EQ(best.SameAs, liked);
  EXPECT_TRUE(best.Parents.empty());
  // SameAs leads back one generation at a time: image 3 of generation 3 points to that of
  // generation 2, which points to that of generation 1.
  EXPECT_EQ(gallery.Images.at(static_cast<std::size_t>(ImageOf(gallery, 2, 3))).SameAs,
            ImageOf(gallery, 1, 3));
  EXPECT_EQ(gallery.Images.at(static_cast<std::size_t>(ImageOf(gallery, 3, 3))).SameAs,
            ImageOf(gallery, 2, 3));
  std::vector<int> bred;
  for (const int index : gallery.Generations[2].Images) {
    const TGalleryImage& image = gallery.Images.at(static_cast<std::size_t>(index));
    // Images 3 and 10 were carried over and not bred, so they have no parent to check.
    if (image.SameAs != NoGalleryImage) continue;
    EXPECT_THAT(image.Parents, ElementsAre(liked)) << image.Title;
    bred.push_back(index);
  }
  // Twelve images less the two carried over leaves ten; the count also keeps the loop from passing
  // by skipping too many.
  EXPECT_EQ(bred.size(), static_cast<std::size_t>(FixtureGridImages - 2));
  // Children has to list the same indexes in the same order, and leaves out image 10 of generation
  // 3, which is the same network and no child.
  EXPECT_EQ(gallery.Images.at(static_cast<std::size_t>(liked)).Children, bred);
  // Nothing was bred from an image that was not clicked.
  EXPECT_TRUE(gallery.Images.at(static_cast<std::size_t>(ImageOf(gallery, 2, 1))).Children.empty());
  // The first grid came from a restart, so nothing precedes it that could be a parent.
  for (const int index : gallery.Generations[0].Images)
    EXPECT_TRUE(gallery.Images.at(static_cast<std::size_t>(index)).Parents.empty());
}

TEST_F(GalleryOfBranchTest, WithoutAGenerationTheBranchLeadsToTheNewestWorkedOn) {
  const THistoryDatabase database(File, THistoryDatabase::TReadOnly{});
  // The history holds two generations numbered 3. The newest one worked on is the branch's tip,
  // yet asking for the other by its node still gives the branch that ends there.
  EXPECT_EQ(NewestWorkedOnGeneration(database), Recorded.BranchTip);
  EXPECT_EQ(GalleryOfBranch(database, Recorded.FirstGeneration3).Generations.back().Node,
            Recorded.FirstGeneration3);
}

TEST_F(GalleryOfBranchTest, LeavesTheEnginesDrawsAsTheyWere) {
  const THistoryDatabase database(File, THistoryDatabase::TReadOnly{});
  // The seed and the count of spare nodes belong to global objects and are taken before the
  // gallery is gathered. They are compared while the gallery is still alive, so the result does
  // not depend on its networks being freed first.
  RandomGenerator.SetSeed(77);
  const int spareNodes = CacheHandler.NodeCache.Count();
  const TGallery gallery = GalleryOfBranch(database, Recorded.BranchTip);
  EXPECT_EQ(RandomGenerator.Seed(), 77u);
  EXPECT_EQ(CacheHandler.NodeCache.Count(), spareNodes);
}

TEST_F(GalleryOfBranchTest, AGenerationThatIsNotThereIsNamed) {
  const THistoryDatabase database(File, THistoryDatabase::TReadOnly{});
  // Caught by hand instead of with EXPECT_THROW, because the message has to name both the ID and
  // the file.
  try {
    GalleryOfBranch(database, 999);
    FAIL() << "no error";
  } catch (const EGalleryError& error) {
    EXPECT_THAT(error.what(), HasSubstr("there is no generation with the ID 999 in " + File));
  }
}

TEST(NewestWorkedOnGenerationTest, AnEmptyHistoryHasNone) {
  const TScratchFolder folder;
  { const THistoryDatabase created(folder.File("empty.sqlite")); }
  // The object that created the file is gone by the end of its block above, so this opens a
  // finished history in which no generation was recorded.
  const THistoryDatabase database(folder.File("empty.sqlite"), THistoryDatabase::TReadOnly{});
  EXPECT_THROW(NewestWorkedOnGeneration(database), EGalleryError);
}

// The members depend on each other in the order they are declared: File needs Folder, and Store
// needs File.
class GalleryOfCollectionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterGaussianTransferFunction();
    // Store was constructed with the path before the file existed; the text has to be written
    // before Open reads it.
    WriteBytes(File, GalleryStoreText());
    Store.Open();
  }

  TScratchFolder Folder;
  const std::string File = Folder.File("Images.xml");
  TFavoritesStore Store{File};
};

TEST_F(GalleryOfCollectionsTest, EveryCollectionInTheOrderOfTheFile) {
  const TGallery gallery = GalleryOfCollections(Store, std::nullopt);
  // Names are made for files: in the third, each run of characters other than ASCII letters and
  // digits became one dash, the markup and the two bytes of the umlaut included. The title below
  // keeps the text as the user wrote it.
  EXPECT_THAT(Names(gallery), ElementsAre("grey-rings", "grey-rings-2", "b-bold-b-sp-te", "waves"));
  EXPECT_EQ(gallery.Images[2].Title, "<b>Bold</b> & Sp\xC3\xA4te");
  EXPECT_EQ(gallery.Images[3].Collection, "Mixed");
  EXPECT_EQ(gallery.Images[3].CollectionNumber, 2);
  // Slot is the place in the collection as stored and counts favourites that were left out: this
  // is the only image shown of 'Mixed', and still its second.
  EXPECT_EQ(gallery.Images[3].Slot, 2);
  EXPECT_FALSE(gallery.Images[0].Options.UseColor);
  EXPECT_TRUE(gallery.Images[1].Options.UseColor);
  EXPECT_FALSE(gallery.HasLineage());
  // Only the favourites that are shown count here, not the two that were skipped.
  EXPECT_EQ(gallery.Description, "4 favourites in 2 collections of Images.xml.");
  // The others are left out, each with its reason.
  ASSERT_EQ(gallery.Skipped.size(), 2u) << testing::PrintToString(gallery.Skipped);
  EXPECT_THAT(gallery.Skipped[0], HasSubstr("'Bad ID' of the collection 'Mixed' does not read"));
  EXPECT_THAT(gallery.Skipped[1],
              HasSubstr("'Too few inputs' of the collection 'Mixed' cannot be drawn: it has 1 "
                        "input, but its options need 4"));
}

TEST_F(GalleryOfCollectionsTest, OneCollection) {
  const TGallery gallery = GalleryOfCollections(Store, "Rings");
  EXPECT_EQ(gallery.Title, "Rings");
  EXPECT_EQ(gallery.Images.size(), 3u);
  // Both favourites that cannot be shown are in 'Mixed', so choosing 'Rings' reports none of them.
  EXPECT_TRUE(gallery.Skipped.empty());
  EXPECT_EQ(gallery.Description, "3 favourites of the collection 'Rings' of Images.xml.");
}

TEST_F(GalleryOfCollectionsTest, WhatCannotBeShownIsNamed) {
  // Each case gives the text of a store, the collection asked for and a part of the message
  // expected. In the last one the only favourite is unreadable, so its reason has to be in the
  // error itself, there being no gallery whose Skipped could hold it.
  const struct {
    std::string Store;
    std::optional<std::string> Collection;
    std::string Says;
  } cases[] = {
      {GalleryStoreText(), "Nope", "there is no collection named 'Nope' in " + File},
      {"<Genotypes/>", std::nullopt, File + " holds no collections"},
      {"<Genotypes><Collection Name=\"Empty\"/></Genotypes>", "Empty",
       "the collection 'Empty' of " + File + " hold no favourite to show"},
      {"<Genotypes><Collection Name=\"Bad\"><Genotype><Name>x</Name><Node ID=\"-5\"/>"
       "</Genotype></Collection></Genotypes>",
       std::nullopt, "hold no favourite to show: 'x' of the collection 'Bad' does not read"},
  };
  for (const auto& each : cases) {
    WriteBytes(File, each.Store);
    // A store of its own for each case, since the fixture's Store has already opened the text
    // written by SetUp.
    TFavoritesStore store(File);
    store.Open();
    try {
      GalleryOfCollections(store, each.Collection);
      // Records the failure without leaving the test, so that the remaining cases still run.
      ADD_FAILURE() << "no error for " << each.Says;
    } catch (const EGalleryError& error) {
      EXPECT_THAT(error.what(), HasSubstr(each.Says));
    }
  }
}

TEST_F(GalleryOfCollectionsTest, LeavesTheEnginesDrawsAsTheyWere) {
  RandomGenerator.SetSeed(78);
  const int spareNodes = CacheHandler.NodeCache.Count();
  const TGallery gallery = GalleryOfCollections(Store, std::nullopt);
  EXPECT_EQ(RandomGenerator.Seed(), 78u);
  EXPECT_EQ(CacheHandler.NodeCache.Count(), spareNodes);
}

}  // namespace
