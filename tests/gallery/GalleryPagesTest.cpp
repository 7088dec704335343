// The gallery's pages as text: every link leads to a file the gallery writes
// (and to an anchor it has), relative, thumbnails lazy and sized, the
// user's texts escaped, the lineage said in words; small for a thousand
// images.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>

#include "uFavoritesStore.h"
#include "uFileBytes.h"
#include "uGallery.h"
#include "uGalleryFixtures.h"
#include "uGalleryPages.h"
#include "uHistoryDatabase.h"
#include "uScratchFolder.h"
#include "uTransferFunctionClasses.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Every page of the gallery by its path in the folder.
std::map<std::string, std::string> Pages(const TGallery& gallery,
                                         const TGallerySettings& settings) {
  // The keys are paths relative to the gallery's folder, in the same form as the entries of
  // GalleryFiles, so that a resolved link can be looked up in either.
  std::map<std::string, std::string> pages;
  pages[GalleryIndexFile] = GalleryIndexPage(gallery, settings);
  // Left out for a gallery without lineage, so a link to the lineage page from any page of a
  // favourites gallery would be found broken.
  if (gallery.HasLineage()) pages[GalleryLineageFile] = GalleryLineagePage(gallery, settings);
  for (std::size_t i = 0; i < gallery.Images.size(); ++i)
    pages[GalleryPagePath(gallery.Images[i])] =
        GalleryImagePage(gallery, static_cast<int>(i), settings);
  return pages;
}

// Returns the first group of each match, not the whole match, so a pattern has to have a group
// around the part that is wanted.
std::vector<std::string> Matches(const std::string& text, const std::regex& pattern) {
  std::vector<std::string> found;
  for (std::sregex_iterator match(text.begin(), text.end(), pattern), end; match != end; ++match)
    found.push_back((*match)[1]);
  return found;
}

// Checks every href and src of every page: relative, to a file the gallery
// writes, and to an id the target page has.
void ExpectEveryLinkResolves(const TGallery& gallery) {
  const TGallerySettings settings;
  const std::map<std::string, std::string> pages = Pages(gallery, settings);
  const std::vector<std::string> files = GalleryFiles(gallery);
  // Holds the pictures, thumbnails and drawings as well as the pages; a link may lead to any of
  // them.
  const std::set<std::string> written(files.begin(), files.end());
  // The raw string needs the delimiter re because the pattern itself contains a closing bracket
  // followed by a quote, which would end a plain one.
  const std::regex link(R"re((?:href|src)="([^"]*)")re");
  const std::regex id(R"re(id="([^"]*)")re");
  int links = 0;
  for (const auto& [path, page] : pages) {
    for (const std::string& target : Matches(page, link)) {
      ++links;
      // The one target allowed that leads to no file, skipped before the rest would treat it as a
      // path.
      if (target == "data:,") continue;
      EXPECT_EQ(target.find("://"), std::string::npos) << path << ": " << target;
      // The test for empty comes first so that target[0] is a real character. A failed ASSERT
      // leaves this helper, not the calling test.
      ASSERT_FALSE(target.empty() || target[0] == '/') << path << ": " << target;
      const std::size_t hash = target.find('#');
      // A link is relative to the page's own folder: from pages/a.html, ../pages/b.html becomes
      // pages/../pages/b.html and then pages/b.html. Without a hash, substr takes the whole
      // target. A bare #anchor would resolve to the folder and fail, so links within a page have
      // to name their file too.
      const std::string file = (std::filesystem::path(path).parent_path() / target.substr(0, hash))
                                   .lexically_normal()
                                   .generic_string();
      EXPECT_TRUE(written.count(file)) << path << " links to " << target;
      if (hash == std::string::npos) continue;
      // Anchors can only be looked up in pages; an anchor on a picture or another file that is not
      // a page fails here.
      const auto targetPage = pages.find(file);
      ASSERT_NE(targetPage, pages.end()) << path << ": " << target;
      const std::vector<std::string> ids = Matches(targetPage->second, id);
      EXPECT_NE(std::find(ids.begin(), ids.end(), target.substr(hash + 1)), ids.end())
          << path << " links to the missing anchor " << target;
    }
  }
  // Guards against a pass for want of links, should the pages change so that the pattern matches
  // nothing.
  EXPECT_GT(links, 0);
}

class GalleryPagesTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterGaussianTransferFunction(); }

  // The store lives only inside this method, so the tests use the gallery after the store it was
  // gathered from is gone.
  TGallery Favourites() {
    WriteBytes(Folder.File("Images.xml"), GalleryStoreText());
    TFavoritesStore store(Folder.File("Images.xml"));
    store.Open();
    return GalleryOfCollections(store, std::nullopt);
  }

  // Records a history, closes it and hands back only the gallery: three grids of twelve, without
  // the model or the database.
  TGallery Branch() {
    TImageEvolutionModel model;
    const TRecordedBranches recorded = RecordBranches(model, Folder.File("history.sqlite"));
    const THistoryDatabase database(Folder.File("history.sqlite"), THistoryDatabase::TReadOnly{});
    return GalleryOfBranch(database, recorded.BranchTip);
  }

  TScratchFolder Folder;
};

TEST_F(GalleryPagesTest, EveryLinkOfAFavouritesGalleryResolves) {
  ExpectEveryLinkResolves(Favourites());
}

TEST_F(GalleryPagesTest, EveryLinkOfABranchGalleryResolves) {
  ExpectEveryLinkResolves(Branch());
}

TEST_F(GalleryPagesTest, ThumbnailsAreLazyAndSized) {
  const TGallery gallery = Branch();
  const TGallerySettings settings;
  for (const std::string& page :
       {GalleryIndexPage(gallery, settings), GalleryLineagePage(gallery, settings)}) {
    // Takes each whole img tag up to its first closing bracket, so the attributes are checked tag
    // by tag and one good thumbnail cannot stand in for another.
    const std::vector<std::string> images = Matches(page, std::regex("(<img [^>]*>)"));
    // Both pages show each image of the gallery exactly once.
    EXPECT_EQ(images.size(), gallery.Images.size());
    for (const std::string& image : images) {
      EXPECT_THAT(image, HasSubstr("loading=\"lazy\""));
      // With the size in the tag, a browser can keep the room free before a lazy thumbnail
      // arrives, and the page does not jump while scrolling.
      EXPECT_THAT(image, testing::ContainsRegex("width=\"[0-9]+\" height=\"[0-9]+\""));
    }
  }
}

TEST_F(GalleryPagesTest, TheUsersTextsAreEscaped) {
  const TGallery gallery = Favourites();
  const TGallerySettings settings;
  const std::string index = GalleryIndexPage(gallery, settings);
  // Index 2 is the favourite whose title holds markup, an ampersand and an umlaut. The umlaut's
  // bytes have to pass through unchanged, unlike in a file name.
  const std::string page = GalleryImagePage(gallery, 2, settings);
  for (const std::string& text : {index, page}) {
    EXPECT_THAT(text, HasSubstr("&lt;b&gt;Bold&lt;/b&gt; &amp; Sp\xC3\xA4te"));
    EXPECT_THAT(text, Not(HasSubstr("<b>Bold")));
  }
}

TEST_F(GalleryPagesTest, AnImagePageSaysWhatItWasBredFromAndInto) {
  // Twelve images a generation put image s of generation g at 12 * (g - 1) + s - 1. So 12 + 9 is
  // image 10 of generation 2, 12 + 2 is its image 3, and 35 is the last image of generation 3.
  const TGallery gallery = Branch();
  const TGallerySettings settings;
  // Image 10 of generation 2 bred the branch's generation 3 and went on in it.
  const std::string liked = GalleryImagePage(gallery, 12 + 9, settings);
  EXPECT_THAT(liked, HasSubstr("<tr><th>Clicks</th><td>1</td></tr>"));
  EXPECT_THAT(liked, HasSubstr("<tr><th>Use Color</th><td>on</td></tr>"));
  EXPECT_THAT(
      liked, HasSubstr("It goes on unchanged as <a href=\"../pages/generation-3-image-10.html\">"));
  EXPECT_THAT(liked, HasSubstr("The images of generation 3 bred with it as a possible parent"));
  EXPECT_THAT(liked, HasSubstr("The images of generation 1 it could be bred from"));
  EXPECT_THAT(liked, HasSubstr("1 other generation was bred from this grid"));
  EXPECT_THAT(liked, HasSubstr("<a rel=\"prev\" href=\"../pages/generation-2-image-09.html\">"));
  EXPECT_THAT(liked, HasSubstr("<a rel=\"next\" href=\"../pages/generation-2-image-11.html\">"));
  // Image 1 of generation 2 was not clicked for the branch's generation 3.
  EXPECT_THAT(GalleryImagePage(gallery, 12, settings),
              HasSubstr("Nothing: it was not clicked when generation 3 was bred."));
  // The locked image was kept from generation 1.
  EXPECT_THAT(
      GalleryImagePage(gallery, 12 + 2, settings),
      HasSubstr("The very same network as <a href=\"../pages/generation-1-image-03.html\">"));
  // The very first image of the gallery has no neighbour before it, so the link back is missing
  // altogether.
  const std::string first = GalleryImagePage(gallery, 0, settings);
  EXPECT_THAT(first, HasSubstr("A restart made this grid"));
  EXPECT_THAT(first, Not(HasSubstr("rel=\"prev\"")));
  EXPECT_THAT(GalleryImagePage(gallery, 35, settings),
              HasSubstr("This is the last generation of the branch."));
}

TEST_F(GalleryPagesTest, AFavouritesPageHasNoLineage) {
  const TGallery gallery = Favourites();
  const std::string page = GalleryImagePage(gallery, 0, {});
  EXPECT_THAT(page, HasSubstr("<tr><th>Collection</th><td>Rings</td></tr>"));
  // The links with their weights, the same on every locale.
  EXPECT_THAT(page, HasSubstr("<td>1</td><td>4</td><td>2.5000</td><td>yes</td>"));
  // A favourite carries no history, so neither its own page nor the index may mention breeding or
  // link to a page that is not written.
  EXPECT_THAT(page, Not(HasSubstr("Bred from")));
  EXPECT_THAT(page, Not(HasSubstr("lineage.html")));
  EXPECT_THAT(GalleryIndexPage(gallery, {}), Not(HasSubstr("lineage.html")));
}

TEST_F(GalleryPagesTest, TheNetworkIsDrawnWithItsLinkNumbers) {
  TGallery gallery = Favourites();
  TGalleryImage& image = gallery.Images[0];
  const std::string svg = GalleryNetworkDrawing(*image.Genotype, "The network of Grey rings");
  EXPECT_THAT(svg, testing::StartsWith("<svg xmlns=\"http://www.w3.org/2000/svg\""));
  const std::vector<std::string> lines = Matches(svg, std::regex("(<line )"));
  // One line for each entry of ConnectList, and one text for each line to carry its number.
  EXPECT_EQ(lines.size(), static_cast<std::size_t>(image.Genotype->ConnectList.Count()));
  EXPECT_EQ(Matches(svg, std::regex("(<text )")).size(), lines.size());
}

// A branch of 84 grids of twelve, as the pages see it: names and clicks.
TGallery ThousandImages() {
  // Makes 84 * 12 = 1008 images. Genotype stays unset, so this gallery serves the index and
  // lineage pages, which are all the test below builds, but has no network to draw.
  TGallery gallery;
  for (int number = 1; number <= 84; ++number) {
    TGalleryGeneration generation;
    generation.Number = number;
    generation.Node = number;
    generation.Restart = number == 1;
    for (int slot = 0; slot < 12; ++slot) {
      TGalleryImage image;
      // Adding 10 gives each slot two digits, 10 to 21, so names are about as long as real ones;
      // the title counts from 1 to 12.
      image.Name = "generation-" + std::to_string(number) + "-image-" + std::to_string(slot + 10);
      image.Title = "Generation " + std::to_string(number) + ", image " + std::to_string(slot + 1);
      // The place in Generations, from 0, as against Number, which counts from 1.
      image.Generation = number - 1;
      // Slots 0, 5 and 10 get two clicks, so three images of each grid are shown as clicked.
      image.Clicks = slot % 5 == 0 ? 2 : 0;
      // The size before the push is the index the image is about to get, so this line has to come
      // before the next one.
      generation.Images.push_back(static_cast<int>(gallery.Images.size()));
      gallery.Images.push_back(std::move(image));
    }
    gallery.Generations.push_back(std::move(generation));
  }
  return gallery;
}

TEST(GalleryPageWeightTest, AThousandImagesMakeSmallPages) {
  const TGallery gallery = ThousandImages();
  const TGallerySettings settings;
  // About 200 bytes a thumbnail; the thumbnails themselves load as they
  // scroll into view.
  EXPECT_LT(GalleryIndexPage(gallery, settings).size(), 250'000u);
  // Spread over 1008 images, the limit allows some 248 bytes for each, the rest of the page
  // included.
  EXPECT_LT(GalleryLineagePage(gallery, settings).size(), 250'000u);
  EXPECT_LT(GalleryStyleSheet().size() + GalleryScript().size(), 5'000u);
}

// A text as a user might type it and the stem that file names are made from.
struct TStemCase {
  const char* Text;
  const char* Stem;
};

class FileNameStemTest : public ::testing::TestWithParam<TStemCase> {};

TEST_P(FileNameStemTest, KeepsLettersAndDigitsJoinedByDashes) {
  EXPECT_EQ(FileNameStem(GetParam().Text), GetParam().Stem);
}

// Letters become small, each run of other characters one dash, and none is left at the ends: "
// --A__b 7 " gives a-b-7. Bytes outside ASCII count as other characters, so a text made only of
// them gives an empty stem. Dots and slashes go as well, so no stem can lead out of a folder. The
// last text has 45 characters and is cut to 40.
INSTANTIATE_TEST_SUITE_P(
    Names, FileNameStemTest,
    ::testing::Values(TStemCase{"Grey rings", "grey-rings"}, TStemCase{"  --A__b 7 ", "a-b-7"},
                      TStemCase{"Sp\xC3\xA4te Ideen", "sp-te-ideen"},
                      TStemCase{"\xE6\x97\xA5\xE6\x9C\xAC", ""}, TStemCase{"../../etc", "etc"},
                      TStemCase{"a234567890b234567890c234567890d234567890e2345",
                                "a234567890b234567890c234567890d234567890"}));

}  // namespace
