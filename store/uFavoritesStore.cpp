/*
 * Keeps collections and their entries as elements of one XML document in memory, and moves that
 * document to and from disk. Open starts with an empty root and then loads the file in its place.
 * The lookups hand out elements of that document, the editing operations change them in place, and
 * no edit reaches the disk until Save. A failed load is remembered from Open to Save, which then
 * gives the old file a second name before replacing it.
 */
#include "uFavoritesStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "XmlFormat.h"
#include "uNEATToXML.h"

namespace {

constexpr const char* RootName = "Genotypes";
constexpr const char* CollectionName = "Collection";
constexpr const char* EntryName = "Genotype";

bool IsNamed(TXmlNode element, std::string_view name) {
  const std::string elementName = element.Name();
  // Both ranges carry their end, so the lengths must agree too: GENOTYPE matches Genotype, but
  // Genotypes does not. Only the letters A to Z are folded.
  return std::equal(elementName.begin(), elementName.end(), name.begin(), name.end(),
                    [](char a, char b) {
                      auto lower = [](char c) {
                        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
                      };
                      return lower(a) == lower(b);
                    });
}

// A name beside Path that says what the file is and when it was found so,
// and that no file has yet.
std::string UnreadableFileName(const std::string& path) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string base = path + ".unreadable-" + stamp;
  std::string candidate = base;
  // The name itself is looked at, not what it points to, so a dangling link also counts as taken.
  // A second file kept within the same second gets -2, a third -3.
  for (int number = 2; std::filesystem::exists(std::filesystem::symlink_status(candidate));
       ++number)
    candidate = base + "-" + std::to_string(number);
  return candidate;
}

// A second name for the unreadable file (the file a link points to), or
// where hard links are not allowed, a copy of it.
void KeepUnreadableCopy(const std::string& path, const std::string& keptAs) {
  // Following the link matters: without the flag the new name would belong to the link, not to the
  // file whose contents must survive.
  if (linkat(AT_FDCWD, path.c_str(), AT_FDCWD, keptAs.c_str(), AT_SYMLINK_FOLLOW) == 0) return;
  // Saved at once, because the calls of the fallback may overwrite errno before the message is
  // built.
  const int linkError = errno;
  try {
    ReplaceFileContents(keptAs, ReadFileContents(path));
  } catch (const EXmlError& error) {
    throw EXmlError("Cannot keep the unreadable store '" + path + "' as '" + keptAs +
                    "': " + std::strerror(linkError) + "; " + error.what());
  }
}

// Set once at start-up, on the one thread of the windows.
std::string& ChosenStorePath() {
  static std::string path;
  return path;
}

}  // namespace

std::string FavoritesStorePath() {
  if (!ChosenStorePath().empty()) return ChosenStorePath();
  return (std::filesystem::current_path() / FavoritesStoreFileName).string();
}

void UseFavoritesStore(std::string path) {
  ChosenStorePath() = std::move(path);
}

TFavoritesStore::TFavoritesStore(std::string path) : FPath(std::move(path)) {}

// Worked out on each call, so a store without its own path follows a later UseFavoritesStore or,
// while no file is chosen, a change of the current directory.
std::string TFavoritesStore::Path() const {
  return FPath.empty() ? FavoritesStorePath() : FPath;
}

void TFavoritesStore::Open() {
  const std::string path = Path();
  FUnreadableFile.clear();
  // Comes before the load, which swaps in a parsed document only when it succeeds: after a bad
  // file this empty root is what remains, and collections can be added to it.
  FDocument.CreateRoot(RootName);
  RemoveStaleTemporaryFiles(path);
  std::error_code error;
  // A link whose target is gone still counts as existing here and goes on to the loader.
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, error))) return;
  try {
    FDocument.LoadFromFile(path);
  } catch (const EXmlError&) {
    FUnreadableFile = path;
    throw;
  }
}

std::string TFavoritesStore::Save() {
  const std::string path = Path();
  // Cleared first, so that the result and the note speak of this save only.
  FKeptUnreadableAs.clear();
  // Fails before anything on disk changes when the document cannot be written.
  const std::string text = FDocument.SaveToText();
  // Kept under a second name before the new store replaces it, so that a
  // crash at any moment leaves the unreadable file under the real name or
  // the new store and the kept copy. A FIFO or a device is written as it is
  // and has nothing to keep.
  std::error_code error;
  // A store without its own path may resolve to another file by now; the unreadable one is then
  // not about to be replaced and needs no second name.
  if (!FUnreadableFile.empty() && FUnreadableFile == path &&
      std::filesystem::is_regular_file(path, error)) {
    const std::string keptAs = UnreadableFileName(path);
    KeepUnreadableCopy(path, keptAs);
    // Set only once the second name exists, since the handler below unlinks whatever is named
    // here.
    FKeptUnreadableAs = keptAs;
  }
  try {
    ReplaceFileContents(path, text);
  } catch (const EXmlError&) {
    // The unreadable file is still under the real name.
    if (!FKeptUnreadableAs.empty()) unlink(FKeptUnreadableAs.c_str());
    FKeptUnreadableAs.clear();
    throw;
  }
  // The path now holds the new store, so the next save replaces it without keeping another copy.
  FUnreadableFile.clear();
  return FKeptUnreadableAs;
}

std::string TFavoritesStore::UnreadableFilePlan() const {
  const std::string fileName = std::filesystem::path(Path()).filename().string();
  return "The file is kept: the first save moves it aside as " + fileName +
         ".unreadable-<date>-<time> and starts a new store.";
}

std::string TFavoritesStore::KeptUnreadableNote() const {
  if (FKeptUnreadableAs.empty()) return "";
  return "The favourites file that could not be read has been kept as\n" + FKeptUnreadableAs;
}

TXmlNode TFavoritesStore::Root() const {
  const TXmlNode root = FDocument.Root();
  // The editing side needs a root to add to, so its absence is an error here; Collections answers
  // with an empty list instead, and a search before Open finds nothing.
  if (!root) throw EListError("The favourites store is not open");
  return root;
}

std::vector<TFavoriteCollection> TFavoritesStore::Collections() const {
  std::vector<TFavoriteCollection> collections;
  const TXmlNode root = FDocument.Root();
  if (!root) return collections;
  for (const TXmlNode child : root.Children())
    if (IsNamed(child, CollectionName)) collections.push_back({child, child.Attribute("Name")});
  return collections;
}

std::vector<TFavoriteEntry> TFavoritesStore::Entries(TXmlNode collection) const {
  std::vector<TFavoriteEntry> entries;
  for (const TXmlNode child : collection.Children())
    if (IsNamed(child, EntryName))
      entries.push_back({child, child.ReadString("Name", ""), child.ReadBool("Coords", false),
                         child.ReadBool("PerlinNoise", false), child.ReadBool("UseColor", false)});
  return entries;
}

TXmlNode TFavoritesStore::FindCollection(std::string_view name) const {
  // Names compare exactly, unlike the element tags, so Birds and birds are two collections.
  for (const TFavoriteCollection& collection : Collections())
    if (collection.Name == name) return collection.Element;
  return TXmlNode();
}

TXmlNode TFavoritesStore::FindEntry(TXmlNode collection, std::string_view name) const {
  for (const TFavoriteEntry& entry : Entries(collection))
    if (entry.Name == name) return entry.Element;
  return TXmlNode();
}

TXmlNode TFavoritesStore::AddCollection(std::string_view name) {
  TXmlNode collection = Root().AddChild(CollectionName);
  collection.SetAttribute("Name", name);
  return collection;
}

TXmlNode TFavoritesStore::AddEntry(TXmlNode collection, std::string_view name,
                                   const TGenotype& genotype, bool coords, bool perlinNoise,
                                   bool useColor) {
  TXmlNode entry = collection.AddChild(EntryName);
  // The entry is already in the collection when GenotypeToXML may refuse the genotype, so any
  // failure takes the half-built element out again; otherwise the next save would write it.
  try {
    entry.WriteString("Name", name);
    entry.WriteBool("Coords", coords);
    entry.WriteBool("PerlinNoise", perlinNoise);
    if (useColor) entry.WriteBool("UseColor", true);
    GenotypeToXML(genotype, entry);
  } catch (...) {
    collection.RemoveChild(entry);
    throw;
  }
  return entry;
}

void TFavoritesStore::RenameCollection(TXmlNode collection, std::string_view name) {
  collection.SetAttribute("Name", name);
}

void TFavoritesStore::RenameEntry(TXmlNode entry, std::string_view name) {
  entry.WriteString("Name", name);
}

void TFavoritesStore::MoveEntry(TXmlNode entry, TXmlNode collection) {
  entry.MoveTo(collection);
}

void TFavoritesStore::Delete(TXmlNode element) {
  // The root's parent is the document, which is not an element, so Parent gives none for it.
  const TXmlNode parent = element.Parent();
  if (!parent) throw EListError("The root of the favourites store cannot be deleted");
  // RemoveChild is not const, so it is called on a copy of the handle, which refers to the same
  // element.
  TXmlNode(parent).RemoveChild(element);
}

void TFavoritesStore::LoadEntry(TXmlNode entry, TGenotype& genotype) const {
  // The whole element is read before the genotype changes, so a bad entry leaves the old genes in
  // place.
  XMLToGenotype(genotype, entry);
}
