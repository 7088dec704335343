// The pages are written by hand, a string at a time: they are small, and a
// thousand of them must be written in seconds. Every text that comes from
// the user's files goes through XmlEscaped.
#include <charconv>
#include <cstdio>

#include "uDrawGenotype.h"
#include "uGalleryPages.h"
#include "uSvgGenotypeCanvas.h"

namespace {

constexpr int MaxStemLength = 40;

std::string Plural(int count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// A weight in the same form on every locale; one too large for four
// decimals in a short text in the exponent form.
std::string WeightText(double weight) {
  // Room for 59 digits before the point with its four decimals: 0.5 becomes 0.5000, while 1e300
  // would need 301 digits, fails with an error code and is written again as 1e+300. to_chars adds
  // no final null, so the string is built up to result.ptr.
  char text[64];
  auto result = std::to_chars(text, text + sizeof text, weight, std::chars_format::fixed, 4);
  if (result.ec != std::errc())
    result = std::to_chars(text, text + sizeof text, weight, std::chars_format::general, 6);
  return std::string(text, result.ptr);
}

const char* OnOff(bool flag) {
  return flag ? "on" : "off";
}

// Filled by position, so the order of the fields matters. The titles are plain text and must not
// arrive escaped, as PageStart escapes them.
struct TPageFrame {
  // The way from the page to the gallery's folder: "" or "../".
  std::string Root;
  std::string Title;
  std::string GalleryTitle;
};

std::string PageStart(const TPageFrame& frame) {
  // The index passes the gallery's title as its own, and this keeps it from being shown twice. An
  // image's page gets both, such as "Generation 3, image 2" followed by "The lineage of generation
  // 7".
  const std::string title = frame.Title == frame.GalleryTitle
                                ? frame.Title
                                : frame.Title + " \xE2\x80\x93 " + frame.GalleryTitle;
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         "<meta name=\"generator\" content=\"Visaro\">\n<title>" +
         XmlEscaped(title) +
         "</title>\n"
         // No request for a site icon: a page opened from the disk has none.
         "<link rel=\"icon\" href=\"data:,\">\n<link rel=\"stylesheet\" href=\"" +
         frame.Root + GalleryStyleFile + "\">\n</head>\n<body>\n";
}

std::string PageEnd(const TPageFrame& frame) {
  return "<footer>Made with Visaro.</footer>\n<script src=\"" + frame.Root + GalleryScriptFile +
         "\"></script>\n</body>\n</html>\n";
}

// The same anchor marks a generation on the index and on the lineage page, so a link to either
// page can end in the same part after the #. Each generation of a gallery needs a number of its
// own for the link to find its grid.
std::string GenerationAnchor(const TGalleryGeneration& generation) {
  return "generation-" + std::to_string(generation.Number);
}

// An image of a branch has the index of its generation, from 0; a favourite is taken to have a
// negative one and is placed by the number of its collection. The result must match the ids
// GalleryIndexPage and GalleryLineagePage write.
std::string SectionAnchor(const TGallery& gallery, const TGalleryImage& image) {
  if (image.Generation >= 0)
    return GenerationAnchor(gallery.Generations.at(static_cast<std::size_t>(image.Generation)));
  return "collection-" + std::to_string(image.CollectionNumber);
}

// The thumbnail of an image as a link to its page; Root leads from the page
// that shows it to the gallery's folder.
std::string ThumbnailItem(const TGalleryImage& image, const TGallerySettings& settings,
                          const std::string& root, const std::string& caption, int scalePercent) {
  // Only the size shown shrinks; the same thumbnail file serves at 100, 50 and 40 percent. The
  // division rounds down: a width of 105 at 50 percent gives 52.
  const int width = settings.ThumbnailWidth * scalePercent / 100;
  const int height = settings.ThumbnailHeight * scalePercent / 100;
  std::string item = image.Clicks > 0 ? "<li class=\"clicked\">" : "<li>";
  item += "<a href=\"" + root + GalleryPagePath(image) + "\"><img src=\"" + root +
          GalleryThumbnailPath(image) + "\" width=\"" + std::to_string(width) + "\" height=\"" +
          std::to_string(height) + "\" loading=\"lazy\" alt=\"" + XmlEscaped(image.Title) + "\">";
  // The caption goes in as it is, so the caller must have escaped it, as ThumbnailList does.
  if (!caption.empty()) item += "<span class=\"caption\">" + caption + "</span>";
  if (image.Clicks > 0)
    item += "<span class=\"clicks\" title=\"" + Plural(image.Clicks, "click", "clicks") + "\">" +
            std::to_string(image.Clicks) + "</span>";
  return item + "</a></li>\n";
}

std::string ThumbnailList(const TGallery& gallery, const std::vector<int>& images,
                          const TGallerySettings& settings, const std::string& root, bool captions,
                          int scalePercent, const char* listClass) {
  std::string list = std::string("<ul class=\"") + listClass + "\">\n";
  for (const int index : images) {
    const TGalleryImage& image = gallery.Images.at(static_cast<std::size_t>(index));
    list +=
        ThumbnailItem(image, settings, root, captions ? XmlEscaped(image.Title) : "", scalePercent);
  }
  return list + "</ul>\n";
}

std::string GenerationHeading(const TGalleryGeneration& generation) {
  return "Generation " + std::to_string(generation.Number);
}

// The generation as a sentence names it.
std::string GenerationName(const TGalleryGeneration& generation) {
  return "generation " + std::to_string(generation.Number);
}

// The images of each collection, in the order of the gallery.
std::vector<std::vector<int>> Collections(const TGallery& gallery) {
  // Collection numbers start at 1 and also count the collections whose every favourite was
  // skipped. Images numbered 1, 1 and 3 give the lists {0, 1}, {} and {2}, so callers must expect
  // an empty one.
  std::vector<std::vector<int>> collections;
  for (std::size_t i = 0; i < gallery.Images.size(); ++i) {
    const int number = gallery.Images.at(i).CollectionNumber;
    if (number < 1) continue;
    if (collections.size() < static_cast<std::size_t>(number)) collections.resize(number);
    collections.at(static_cast<std::size_t>(number - 1)).push_back(static_cast<int>(i));
  }
  return collections;
}

// The heading of the index and the lineage, which lie in the gallery's folder.
std::string GalleryHeader(const TGallery& gallery, bool lineagePage) {
  // Put on the link to the page being shown; the style sheet shows that link as plain text through
  // the same attribute.
  const char* current = " aria-current=\"page\"";
  std::string header = std::string("<header>\n<nav><a href=\"") + GalleryIndexFile + "\"" +
                       (lineagePage ? "" : current) + ">Index</a>";
  if (gallery.HasLineage())
    header += std::string(" <a href=\"") + GalleryLineageFile + "\"" +
              (lineagePage ? current : "") + ">Lineage</a>";
  header += "</nav>\n<h1>" + XmlEscaped(gallery.Title) + "</h1>\n<p class=\"description\">" +
            XmlEscaped(gallery.Description) + "</p>\n</header>\n";
  return header;
}

// A disabled link is still in ConnectList and in the first count, so a network can read "5 nodes
// (2 hidden), 6 links (4 enabled)".
std::string NetworkFacts(const TGenotype& genotype) {
  int enabled = 0;
  for (const TConnect* link : genotype.ConnectList)
    if (link->Enabled) ++enabled;
  return Plural(genotype.NodeList.Count(), "node", "nodes") + " (" +
         std::to_string(genotype.GetHiddenNodeCount()) + " hidden), " +
         Plural(genotype.ConnectList.Count(), "link", "links") + " (" + std::to_string(enabled) +
         " enabled)";
}

// The order decides for a node with more than one flag: a bias node that is also marked as an
// input is shown as bias.
std::string NodeKind(const TNode& node) {
  if (node.IsBias) return "bias";
  if (node.IsInput) return "input";
  if (node.IsOutput) return "output";
  return "hidden";
}

std::string NetworkTables(const TGenotype& genotype) {
  std::string tables =
      "<details>\n<summary>Nodes and links</summary>\n<table class=\"genes\">\n"
      "<thead><tr><th>Node</th><th>Kind</th><th>Function</th></tr></thead>\n<tbody>\n";
  for (const TNode* node : genotype.NodeList)
    tables += "<tr><td>" + std::to_string(node->ID) + "</td><td>" + NodeKind(*node) + "</td><td>" +
              XmlEscaped(node->TransferFunction ? node->TransferFunction->Name : std::string()) +
              "</td></tr>\n";
  tables +=
      "</tbody>\n</table>\n<table class=\"genes\">\n<thead><tr><th>Link</th><th>From</th>"
      "<th>To</th><th>Weight</th><th>Enabled</th></tr></thead>\n<tbody>\n";
  // A link runs from its tail to its head, so the tail goes under From. Disabled links are listed
  // too, in line with the count in NetworkFacts.
  for (const TConnect* link : genotype.ConnectList)
    tables += "<tr><td>" + std::to_string(link->InnovationID) + "</td><td>" +
              std::to_string(link->TailNodeID) + "</td><td>" + std::to_string(link->HeadNodeID) +
              "</td><td>" + WeightText(link->Weight) + "</td><td>" +
              (link->Enabled ? "yes" : "no") + "</td></tr>\n";
  return tables + "</tbody>\n</table>\n</details>\n";
}

// Neither text is escaped here: a value that comes from the user's files must go through
// XmlEscaped first, as in OptionsTable.
std::string FactRow(const std::string& name, const std::string& value) {
  return "<tr><th>" + name + "</th><td>" + value + "</td></tr>\n";
}

std::string OptionsTable(const TGallery& gallery, const TGalleryImage& image) {
  std::string table = "<table class=\"facts\">\n";
  if (image.Generation >= 0) {
    const TGalleryGeneration& generation =
        gallery.Generations.at(static_cast<std::size_t>(image.Generation));
    table += FactRow("Generation", std::to_string(generation.Number));
    table += FactRow("Image", std::to_string(image.Slot + 1));
    table += FactRow("Session", XmlEscaped(generation.SessionHeading));
    table += FactRow("History ID", std::to_string(generation.Node));
    table += FactRow("Clicks", std::to_string(image.Clicks));
    if (image.Locked) table += FactRow("Locked", "yes");
  } else {
    table += FactRow("Collection", XmlEscaped(image.Collection));
    table += FactRow("Favourite", XmlEscaped(image.Title));
  }
  table += FactRow("Use Color", OnOff(image.Options.UseColor));
  table += FactRow("Coords", OnOff(image.Options.Coords));
  table += FactRow("Perlin Noise", OnOff(image.Options.PerlinNoise));
  table += FactRow("Modify Perlin", OnOff(image.Options.ModifyPerlin));
  return table + "</table>\n";
}

// Only for pages that lie in the pages folder: the link goes up to the gallery's folder and down
// again.
std::string ImageLink(const TGallery& gallery, int index) {
  const TGalleryImage& image = gallery.Images.at(static_cast<std::size_t>(index));
  return "<a href=\"" + std::string("../") + GalleryPagePath(image) + "\">" +
         XmlEscaped(image.Title) + "</a>";
}

// The images of the next generation with the very same network.
std::vector<int> CopiesOf(const TGallery& gallery, int index) {
  const TGalleryImage& image = gallery.Images.at(static_cast<std::size_t>(index));
  // For a Generation of -1 the cast wraps around and adding 1 gives 0, the first grid, so it is
  // the test for a negative value below that stops a favourite.
  const auto next = static_cast<std::size_t>(image.Generation) + 1;
  // The link is stored on the copy, as SameAs, so the whole next grid is searched. Of equal images
  // in one grid GalleryOfBranch remembers the first, and copies are found for that one alone.
  std::vector<int> copies;
  if (image.Generation < 0 || next >= gallery.Generations.size()) return copies;
  for (const int other : gallery.Generations.at(next).Images)
    if (gallery.Images.at(static_cast<std::size_t>(other)).SameAs == index) copies.push_back(other);
  return copies;
}

// Needs an image of a branch, as its Generation is used as an index without a test;
// GalleryImagePage checks that before the call.
std::string LineageSections(const TGallery& gallery, int index, const TGallerySettings& settings) {
  const TGalleryImage& image = gallery.Images.at(static_cast<std::size_t>(index));
  const auto generationIndex = static_cast<std::size_t>(image.Generation);
  const TGalleryGeneration& generation = gallery.Generations.at(generationIndex);
  std::string sections = "<section class=\"lineage\">\n<h2>Bred from</h2>\n";
  // Tested before the rest because a copy has no Parents: LinkToParents goes on to the next image
  // once it has set SameAs.
  if (image.SameAs != NoGalleryImage) {
    sections += "<p>The very same network as " + ImageLink(gallery, image.SameAs) + ".</p>\n";
  } else if (generation.Restart) {
    sections += "<p>A restart made this grid: its networks are new.</p>\n";
  } else if (generationIndex > 0) {
    // Parents are candidates, not known parents: with 2 of 15 images clicked each newly bred image
    // lists those 2, and with none clicked all 15.
    sections += "<p>The images of " + GenerationName(gallery.Generations.at(generationIndex - 1)) +
                " it could be bred from: those that were clicked, or every one when none "
                "was.</p>\n" +
                ThumbnailList(gallery, image.Parents, settings, "../", false, 50, "thumbs small");
  }
  sections += "</section>\n<section class=\"lineage\">\n<h2>Bred into</h2>\n";
  // A copy is not among Children, as LinkToParents adds only the images it gave parents, so it is
  // named apart.
  for (const int copy : CopiesOf(gallery, index))
    sections += "<p>It goes on unchanged as " + ImageLink(gallery, copy) + ".</p>\n";
  if (!image.Children.empty()) {
    sections += "<p>The images of " + GenerationName(gallery.Generations.at(generationIndex + 1)) +
                " bred with it as a possible parent:</p>\n" +
                ThumbnailList(gallery, image.Children, settings, "../", false, 50, "thumbs small");
  } else if (generationIndex + 1 < gallery.Generations.size()) {
    sections += "<p>Nothing: it was not clicked when " +
                GenerationName(gallery.Generations.at(generationIndex + 1)) + " was bred.</p>\n";
  } else {
    sections += "<p>This is the last generation of the branch.</p>\n";
  }
  // The next generation of this branch is already taken off: a grid that bred 3 generations has 2
  // here, or 3 if it is the last of the branch.
  if (generation.OtherBranches > 0)
    sections += "<p>" +
                Plural(generation.OtherBranches, "other generation was", "other generations were") +
                " bred from this grid; they are on other branches.</p>\n";
  return sections + "</section>\n";
}

// Previous and Next follow the gallery's order across the borders of generations and collections;
// the first image has no Previous and the last no Next. GalleryScript finds both links by their
// rel, so those values must stay in step with it.
std::string StepLinks(const TGallery& gallery, int index) {
  std::string links = "<nav class=\"steps\">";
  if (index > 0)
    links += "<a rel=\"prev\" href=\"../" +
             GalleryPagePath(gallery.Images.at(static_cast<std::size_t>(index - 1))) +
             "\">\xE2\x86\x90 Previous</a> ";
  const TGalleryImage& image = gallery.Images.at(static_cast<std::size_t>(index));
  links += "<a href=\"../" + std::string(GalleryIndexFile) + "#" + SectionAnchor(gallery, image) +
           "\">Index</a>";
  if (gallery.HasLineage())
    links += " <a href=\"../" + std::string(GalleryLineageFile) + "#" +
             SectionAnchor(gallery, image) + "\">Lineage</a>";
  if (index + 1 < static_cast<int>(gallery.Images.size()))
    links += " <a rel=\"next\" href=\"../" +
             GalleryPagePath(gallery.Images.at(static_cast<std::size_t>(index + 1))) +
             "\">Next \xE2\x86\x92</a>";
  return links + "</nav>\n";
}

}  // namespace

// Turns a text into lower case a to z and digits, with one dash for each run of other bytes
// between them: "Red & Blue No. 2" becomes red-blue-no-2. These are the characters IsStem accepts.
// Different texts can give the same stem, and a text without such characters gives an empty one;
// AddFavorite deals with both.
std::string FileNameStem(const std::string& text) {
  std::string stem;
  bool dash = false;
  for (const char character : text) {
    const char lower =
        character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a') : character;
    if ((lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9')) {
      // A dash waits until a letter or digit follows, so runs collapse into one and none stands at
      // the start.
      if (dash && !stem.empty()) stem += '-';
      dash = false;
      if (stem.size() >= MaxStemLength) break;
      stem += lower;
    } else {
      dash = true;
    }
  }
  return stem;
}

// The four paths of an image differ in folder and extension alone, so Name must be unique in the
// gallery, or two images would share their files. The paths must also pass IsGalleryFileName;
// otherwise EarlierGalleryFiles drops them and a later check counts the files as not the
// gallery's.
std::string GalleryPagePath(const TGalleryImage& image) {
  return std::string(GalleryPagesFolder) + "/" + image.Name + ".html";
}

std::string GalleryPicturePath(const TGalleryImage& image) {
  return std::string(GalleryPicturesFolder) + "/" + image.Name + ".png";
}

std::string GalleryThumbnailPath(const TGalleryImage& image) {
  return std::string(GalleryThumbnailsFolder) + "/" + image.Name + ".jpg";
}

std::string GalleryNetworkPath(const TGalleryImage& image) {
  return std::string(GalleryNetworksFolder) + "/" + image.Name + ".svg";
}

// Has to name every file a gallery consists of: CheckGalleryFolder looks for conflicts among these
// paths alone.
std::vector<std::string> GalleryFiles(const TGallery& gallery) {
  std::vector<std::string> files;
  // Four files for each image and at most five for the whole gallery: 10 images give 45 files with
  // a lineage and 44 without.
  files.reserve(4 * gallery.Images.size() + 5);
  for (const TGalleryImage& image : gallery.Images) {
    files.push_back(GalleryPicturePath(image));
    files.push_back(GalleryThumbnailPath(image));
    files.push_back(GalleryNetworkPath(image));
    files.push_back(GalleryPagePath(image));
  }
  files.push_back(GalleryStyleFile);
  files.push_back(GalleryScriptFile);
  if (gallery.HasLineage()) files.push_back(GalleryLineageFile);
  files.push_back(GalleryIndexFile);
  files.push_back(GalleryManifestFile);
  return files;
}

std::string GalleryIndexPage(const TGallery& gallery, const TGallerySettings& settings) {
  const TPageFrame frame{"", gallery.Title, gallery.Title};
  std::string page = PageStart(frame) + GalleryHeader(gallery, false) + "<main>\n";
  if (gallery.HasLineage()) {
    for (const TGalleryGeneration& generation : gallery.Generations) {
      page += "<section id=\"" + GenerationAnchor(generation) + "\">\n<h2>" +
              GenerationHeading(generation) + "</h2>\n" +
              ThumbnailList(gallery, generation.Images, settings, "", false, 100, "thumbs") +
              "</section>\n";
    }
  } else {
    for (const std::vector<int>& images : Collections(gallery)) {
      // A collection whose favourites were all skipped has no image to take its name from, and
      // calling front on the empty list would be undefined.
      if (images.empty()) continue;
      const TGalleryImage& first = gallery.Images.at(static_cast<std::size_t>(images.front()));
      page += "<section id=\"" + SectionAnchor(gallery, first) + "\">\n<h2>" +
              XmlEscaped(first.Collection) + "</h2>\n" +
              ThumbnailList(gallery, images, settings, "", true, 100, "thumbs") + "</section>\n";
    }
  }
  return page + "</main>\n" + PageEnd(frame);
}

std::string GalleryLineagePage(const TGallery& gallery, const TGallerySettings& settings) {
  const TPageFrame frame{"", "Lineage", gallery.Title};
  std::string page = PageStart(frame) + GalleryHeader(gallery, true) +
                     "<main>\n<p>From the restart at the top, each generation was bred from the "
                     "images clicked in the one above it (marked, with their clicks).</p>\n"
                     "<ol class=\"branch\">\n";
  for (const TGalleryGeneration& generation : gallery.Generations) {
    // The id is what the Lineage link of an image's page leads to, and the number links to the
    // same grid on the index.
    page += "<li id=\"" + GenerationAnchor(generation) + "\">\n<a class=\"number\" href=\"" +
            GalleryIndexFile + "#" + GenerationAnchor(generation) + "\" title=\"" +
            GenerationHeading(generation) + "\">" + std::to_string(generation.Number) + "</a>\n" +
            ThumbnailList(gallery, generation.Images, settings, "", false, 40, "thumbs tiny");
    if (generation.OtherBranches > 0)
      page += "<span class=\"note\">" +
              Plural(generation.OtherBranches, "other branch grows", "other branches grow") +
              " from here</span>\n";
    page += "</li>\n";
  }
  return page + "</ol>\n</main>\n" + PageEnd(frame);
}

// The index is the image's position in gallery.Images, which also gives its neighbours. The image
// must still own its Genotype, since the facts and tables are read from it.
std::string GalleryImagePage(const TGallery& gallery, int index, const TGallerySettings& settings) {
  const TGalleryImage& image = gallery.Images.at(static_cast<std::size_t>(index));
  const TPageFrame frame{"../", image.Title, gallery.Title};
  // The links start with "../", as the page lies one folder down. The sizes come from the
  // settings, not from the files, so the picture must be made with the same settings for the
  // caption to be true.
  std::string page =
      PageStart(frame) + StepLinks(gallery, index) + "<main>\n<h1>" + XmlEscaped(image.Title) +
      "</h1>\n<figure class=\"picture\"><a href=\"../" + GalleryPicturePath(image) +
      "\"><img src=\"../" + GalleryPicturePath(image) + "\" width=\"" +
      std::to_string(settings.PictureWidth) + "\" height=\"" +
      std::to_string(settings.PictureHeight) + "\" alt=\"" + XmlEscaped(image.Title) +
      "\"></a>\n<figcaption>" + std::to_string(settings.PictureWidth) + " \xC3\x97 " +
      std::to_string(settings.PictureHeight) +
      " pixels</figcaption></figure>\n<div class=\"columns\">\n<section>\n<h2>"
      "Options</h2>\n" +
      OptionsTable(gallery, image) + "</section>\n<section>\n<h2>Network</h2>\n<img src=\"../" +
      GalleryNetworkPath(image) + "\" width=\"" + std::to_string(GalleryNetworkWidth) +
      "\" height=\"" + std::to_string(GalleryNetworkHeight) +
      "\" alt=\"Its network\" class=\"network\">\n<p>" + NetworkFacts(*image.Genotype) + "</p>\n" +
      NetworkTables(*image.Genotype) + "</section>\n</div>\n";
  if (image.Generation >= 0) page += LineageSections(gallery, index, settings);
  return page + "</main>\n" + PageEnd(frame);
}

// Drawn at the size GalleryImagePage gives the img element, so the same two constants serve both
// and the drawing keeps its proportions.
std::string GalleryNetworkDrawing(TGenotype& genotype, const std::string& title) {
  TSvgGenotypeCanvas canvas(GalleryNetworkWidth, GalleryNetworkHeight);
  DrawGenotype(genotype, canvas, false, true, false, false);
  return canvas.Document(title);
}

std::string GalleryStyleSheet() {
  // The class names are those the functions above write, such as thumbs, clicked and tiny, so a
  // rename must be made in both places. The raw string ends at the first closing parenthesis
  // followed by a double quote, a pair the style sheet therefore must not contain.
  return R"(/* The pictures on a neutral dark ground, so that no colour of the page competes with them. */
:root { color-scheme: dark; --ground: #1d1d1f; --panel: #2a2a2d; --text: #e8e8ea; --muted: #a0a0a8; --mark: #f2c94c; }
* { box-sizing: border-box; }
body { margin: 0; padding: 1rem 1.5rem 2rem; background: var(--ground); color: var(--text);
       font: 15px/1.45 system-ui, sans-serif; }
a { color: #8ab4f8; }
a:focus-visible { outline: 2px solid var(--mark); outline-offset: 2px; }
header nav, nav.steps { display: flex; gap: 1rem; margin-bottom: .5rem; }
nav a[aria-current] { color: var(--text); text-decoration: none; font-weight: 600; }
h1 { font-size: 1.6rem; margin: .2rem 0; }
h2 { font-size: 1.15rem; margin: 1.4rem 0 .5rem; }
.description, .note, figcaption, footer { color: var(--muted); }
footer { margin-top: 2rem; font-size: .85rem; }
ul.thumbs { display: flex; flex-wrap: wrap; gap: 10px; list-style: none; margin: 0; padding: 0; }
ul.thumbs li { position: relative; }
ul.thumbs a { display: block; color: var(--text); text-decoration: none; }
ul.thumbs img { display: block; background: var(--panel); border: 2px solid transparent; }
ul.thumbs li.clicked img { border-color: var(--mark); }
ul.thumbs .caption { display: block; max-width: 210px; overflow: hidden; text-overflow: ellipsis;
                     white-space: nowrap; font-size: .85rem; padding-top: .2rem; }
ul.thumbs .clicks { position: absolute; top: 4px; right: 4px; min-width: 1.4em; padding: 0 .3em;
                    border-radius: .7em; background: var(--mark); color: #000; font-size: .8rem;
                    font-weight: 700; text-align: center; }
ul.thumbs.small { gap: 6px; }
ol.branch { list-style: none; margin: 0; padding: 0; }
ol.branch li { display: flex; flex-wrap: wrap; align-items: center; gap: 6px 12px; padding: 4px 0;
               border-left: 3px solid var(--panel); }
ol.branch a.number { min-width: 3.5em; text-align: right; font-weight: 600; }
ul.thumbs.tiny { gap: 4px; }
ul.thumbs.tiny .clicks { top: 1px; right: 1px; font-size: .7rem; }
figure.picture { margin: .5rem 0 1rem; }
figure.picture img, img.network { max-width: 100%; height: auto; display: block; }
img.network { background: #fff; }
.columns { display: flex; flex-wrap: wrap; gap: 0 3rem; }
table { border-collapse: collapse; }
th, td { text-align: left; padding: .15rem .8rem .15rem 0; }
table.genes { display: inline-table; vertical-align: top; margin: .5rem 2rem 0 0; font-size: .9rem; }
table.genes th { border-bottom: 1px solid var(--panel); }
summary { cursor: pointer; color: var(--muted); }
)";
}

std::string GalleryScript() {
  // Another key leaves rel empty, and the index and lineage pages have no link with a rel of prev
  // or next, so nothing happens in either case. Keys held with a modifier are left to the browser,
  // where Alt with the left arrow commonly goes back in the history.
  return R"(// The arrow keys go to the previous and the next image.
document.addEventListener("keydown", function (event) {
  if (event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;
  var rel = event.key === "ArrowLeft" ? "prev" : event.key === "ArrowRight" ? "next" : "";
  var link = rel && document.querySelector('a[rel="' + rel + '"]');
  if (link) window.location.href = link.href;
});
)";
}
