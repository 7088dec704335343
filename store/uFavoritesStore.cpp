/*
 * Keeps a favourites store as one XML document in memory and exchanges it with its file. Open
 * reads the file, the editing methods change only the document, and Save writes it out whole.
 * Update wraps a change in a lock and first reads the file again when FStamp shows that its
 * content is no longer what was last read or written here. Such a reading replaces the document,
 * so PlaceOf describes an element by name and content, and Find or Located looks it up again.
 * FUnreadableFile marks a file that could not be read, which Save keeps under another name.
 */
#include "uFavoritesStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <unordered_map>

#include "FavoritesFiles.h"
#include "XmlFormat.h"
#include "uFileKind.h"
#include "uNEATToXML.h"

namespace {

constexpr const char* RootName = "Genotypes";
constexpr const char* CollectionName = "Collection";
constexpr const char* EntryName = "Genotype";

// Ignores the case of ASCII letters. Both ranges have an end, so lengths must agree as well:
// Genotypes does not match Genotype.
bool IsNamed(TXmlNode element, std::string_view name) {
  const std::string elementName = element.Name();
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
  // symlink_status does not follow links, so a link to nowhere also counts as a taken name. A
  // second file within the same second gets -2, the next -3.
  for (int number = 2; std::filesystem::exists(std::filesystem::symlink_status(candidate));
       ++number)
    candidate = base + "-" + std::to_string(number);
  return candidate;
}

// A second name for the unreadable file (the file a link points to), or
// where hard links are not allowed, a copy of it.
void KeepUnreadableCopy(const std::string& path, const std::string& keptAs) {
  // The second name holds on to the old content when the first is given to the new store.
  if (linkat(AT_FDCWD, path.c_str(), AT_FDCWD, keptAs.c_str(), AT_SYMLINK_FOLLOW) == 0) return;
  // Saved at once, since the calls below may overwrite errno before the message is built.
  const int linkError = errno;
  try {
    ReplaceFileContents(keptAs, ReadFileContents(path));
  } catch (const EXmlError& error) {
    throw EXmlError("Cannot keep the unreadable store '" + path + "' as '" + keptAs +
                    "': " + std::strerror(linkError) + "; " + error.what());
  }
}

// Reads a store's bytes into Document; a document of another kind (a
// genotype file) is refused as unreadable, so that no save turns it into a
// store.
void LoadStoreDocument(TXmlDocument& document, std::string_view bytes, const std::string& path) {
  document.LoadFromText(bytes, path);
  const TXmlNode root = document.Root();
  if (!root || !IsNamed(root, RootName))
    throw EXmlError(path + ": it is not a favourites store: its root element is '" +
                    (root ? root.Name() : std::string()) + "', not '" + RootName + "'");
}

// Set once at start-up, on the one thread of the windows.
std::string& ChosenStorePath() {
  static std::string path;
  return path;
}

}  // namespace

// With no path chosen, the current folder is asked for at each call, so the result follows a
// change of folder.
std::string FavoritesStorePath() {
  if (!ChosenStorePath().empty()) return ChosenStorePath();
  return (std::filesystem::current_path() / FavoritesStoreFileName).string();
}

void UseFavoritesStore(std::string path) {
  ChosenStorePath() = std::move(path);
}

TFavoritesStore::TFavoritesStore(std::string path) : FPath(std::move(path)) {}

std::string TFavoritesStore::Path() const {
  return FPath.empty() ? FavoritesStorePath() : FPath;
}

// Starts from an empty store, so a missing file is no error and a failed reading still leaves a
// document that can be edited and saved.
void TFavoritesStore::Open() {
  const std::string path = Path();
  FUnreadableFile.clear();
  FStamp = TStoreFileStamp();
  FDocument.CreateRoot(RootName);
  // Grows whenever the document is replaced, so twice in an Open that reads a file.
  ++FReadings;
  RemoveStaleTemporaryFiles(path);
  std::error_code error;
  // The link itself is looked at: one that points to nowhere goes on to Read and is reported,
  // instead of passing for a store that does not exist yet.
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, error))) return;
  try {
    Read(path);
  } catch (const EXmlError&) {
    // Tells the next Save to keep this file before writing over its name.
    FUnreadableFile = path;
    // Seen as it is: only a change by another program makes it read again.
    FStamp = StampOfFile(path);
    throw;
  }
}

void TFavoritesStore::Read(const std::string& path) {
  struct stat status {};
  const std::string bytes = ReadFileContents(path, &status);
  // Parsed into a document of its own and swapped in only when it proves to be a store, so an
  // exception leaves FDocument and FStamp as they were.
  TXmlDocument document;
  LoadStoreDocument(document, bytes, path);
  FDocument.Swap(document);
  FStamp = StampOf(status, bytes);
  ++FReadings;
}

// Returns the name under which an unreadable file was kept, or an empty string when there was
// none.
std::string TFavoritesStore::Save() {
  const std::string path = Path();
  // A FIFO would hold the program until something reads it, and a device
  // would swallow the store.
  if (const std::string reason = NotRegularFileReason(path); !reason.empty())
    throw EXmlError("Cannot save '" + path + "': " + reason);
  FKeptUnreadableAs.clear();
  // Fails before anything on disk changes when the document cannot be written.
  const std::string text = FDocument.SaveToText();
  // Kept under a second name before the new store replaces it, so that a
  // crash at any moment leaves the unreadable file under the real name or
  // the new store and the kept copy.
  std::error_code error;
  // The path may have been changed by UseFavoritesStore since Open; the mark counts only for the
  // file that failed to be read.
  if (!FUnreadableFile.empty() && FUnreadableFile == path &&
      std::filesystem::is_regular_file(path, error)) {
    const std::string keptAs = UnreadableFileName(path);
    KeepUnreadableCopy(path, keptAs);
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
  // Cleared only after the new store is in place: when the save fails the mark stays, and the next
  // attempt keeps the file again.
  FUnreadableFile.clear();
  // Taken from the text just written, so that the next Update does not mistake this save for a
  // change by another program.
  FStamp = StampOfWritten(path, text);
  return FKeptUnreadableAs;
}

std::string TFavoritesStore::UnreadableFilePlan() const {
  if (const std::string reason = NotRegularFileReason(Path()); !reason.empty())
    return "Nothing can be saved there, as " + reason +
           ". Move it away, or start Visaro with --favorites FILE, to keep favourites.";
  // The pattern shown to the user has to match the names UnreadableFileName makes.
  const std::string fileName = std::filesystem::path(Path()).filename().string();
  return "The file is kept: the first save moves it aside as " + fileName +
         ".unreadable-<date>-<time> and starts a new store.";
}

bool TFavoritesStore::FirstSaveStartsAnew() const {
  return !FUnreadableFile.empty() && NotRegularFileReason(Path()).empty();
}

std::string TFavoritesStore::KeptUnreadableNote() const {
  if (FKeptUnreadableAs.empty()) return "";
  return "The favourites file that could not be read has been kept as\n" + FKeptUnreadableAs;
}

// Throws where Collections gives an empty list: adding needs a root, listing can do without.
TXmlNode TFavoritesStore::Root() const {
  const TXmlNode root = FDocument.Root();
  if (!root) throw EListError("The favourites store is not open");
  return root;
}

// In document order. Children with other names are passed over but stay in the document and are
// saved with it.
std::vector<TFavoriteCollection> TFavoritesStore::Collections() const {
  std::vector<TFavoriteCollection> collections;
  const TXmlNode root = FDocument.Root();
  if (!root) return collections;
  for (const TXmlNode child : root.Children())
    if (IsNamed(child, CollectionName)) collections.push_back({child, child.Attribute("Name")});
  return collections;
}

// Values an entry lacks read as an empty name or false, so an entry is listed even when parts of
// it are absent.
std::vector<TFavoriteEntry> TFavoritesStore::Entries(TXmlNode collection) const {
  std::vector<TFavoriteEntry> entries;
  for (const TXmlNode child : collection.Children())
    if (IsNamed(child, EntryName))
      entries.push_back({child, child.ReadString("Name", ""), child.ReadBool("Coords", false),
                         child.ReadBool("PerlinNoise", false), child.ReadBool("UseColor", false)});
  return entries;
}

// The first match wins, and names, unlike element names, are compared with their case. Several
// collections may share a name; the overload that takes a TStorePlace tells them apart.
TXmlNode TFavoritesStore::FindCollection(std::string_view name) const {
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
  // An entry that fails halfway is taken out again, or the next save would write it incomplete.
  try {
    entry.WriteString("Name", name);
    entry.WriteBool("Coords", coords);
    entry.WriteBool("PerlinNoise", perlinNoise);
    // Left out when false, which Entries reads back as false.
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

// The name of an entry is a value written like its other fields, while that of a collection is an
// attribute.
void TFavoritesStore::RenameEntry(TXmlNode entry, std::string_view name) {
  entry.WriteString("Name", name);
}

void TFavoritesStore::MoveEntry(TXmlNode entry, TXmlNode collection) {
  entry.MoveTo(collection);
}

void TFavoritesStore::Delete(TXmlNode element) {
  const TXmlNode parent = element.Parent();
  if (!parent) throw EListError("The root of the favourites store cannot be deleted");
  TXmlNode(parent).RemoveChild(element);
}

void TFavoritesStore::LoadEntry(TXmlNode entry, TGenotype& genotype) const {
  XMLToGenotype(genotype, entry);
}

// Reading, change and save happen under one lock, so that a change saved by another instance in
// between is not overwritten. The document may be a new one when change runs, so change has to
// look its elements up by TStorePlace instead of using ones held from before. Returns true when
// the document was read again. If change throws, nothing is saved.
bool TFavoritesStore::Update(const std::function<void()>& change) {
  const std::string path = Path();
  const TStoreFileLock lock(path, LockWait);
  const bool readAgain = ReadAgainIfChanged(path);
  change();
  Save();
  return readAgain;
}

bool TFavoritesStore::ReadAgainIfChanged(const std::string& path) {
  // A store that has gone is written again from the document: another
  // instance of the program replaces the file, it never removes it.
  // What is no regular file is not read; the save refuses it.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  struct stat status {};
  const std::string bytes = ReadFileContents(path, &status);
  // Equal stamps keep the document in memory. After a failed Open, FStamp belongs to the
  // unreadable file, so as long as that is unchanged the update goes on and Save moves it aside.
  if (StampOf(status, bytes) == FStamp) return false;
  // A failure here leaves document and stamp alone, so Update ends before the change is made, and
  // the next one tries the file again.
  try {
    TXmlDocument document;
    LoadStoreDocument(document, bytes, path);
    FDocument.Swap(document);
  } catch (const EXmlError& readError) {
    throw EXmlError(std::string(readError.what()) +
                    "\n\nAnother program has written the file since it was read here, and it "
                    "cannot be read now. Nothing was changed.");
  }
  FStamp = StampOf(status, bytes);
  // The file has now been read, so Save need not keep it aside.
  FUnreadableFile.clear();
  ++FReadings;
  return true;
}

namespace {

// The element's name, value, attributes and children, each text preceded
// by its length, so that two elements give the same text only when they
// are alike in every part.
void AppendFingerprint(TXmlNode element, std::string& out) {
  // The texts ab and c give 2:ab1:c, while a and bc give 1:a2:bc; simply joined, both would be
  // abc.
  auto field = [&out](std::string_view text) {
    out += std::to_string(text.size());
    out += ':';
    out += text;
  };
  field(element.Name());
  field(element.Value());
  // The counts mark where attributes end and children begin. Order matters: the same attributes in
  // another order give another fingerprint.
  out += std::to_string(element.AttributeCount()) + "a";
  for (int i = 0; i < element.AttributeCount(); ++i) {
    field(element.AttributeName(i));
    field(element.AttributeValue(i));
  }
  out += std::to_string(element.ChildCount()) + "c";
  for (const TXmlNode child : element.Children()) AppendFingerprint(child, out);
}

std::string Fingerprint(TXmlNode element) {
  std::string fingerprint;
  AppendFingerprint(element, fingerprint);
  return fingerprint;
}

}  // namespace

// Describes an element without holding on to it, so that it can be found in a document read later.
// A collection is described by its name, its rank among those of the same name and the hashes of
// its entries; an entry also by its full fingerprint and the number of identical entries before
// it. No element gives an empty place.
TStorePlace TFavoritesStore::PlaceOf(TXmlNode element) const {
  TStorePlace place;
  if (!element) return place;
  const bool isEntry = IsNamed(element, EntryName);
  const TXmlNode collection = isEntry ? element.Parent() : element;
  place.CollectionName = collection.Attribute("Name");
  for (const TFavoriteCollection& other : Collections()) {
    // Checked before the count goes up, so the rank starts at 0: the second of three collections
    // with one name gets rank 1, and the count ends at 3.
    if (other.Element == collection) place.CollectionRank = place.CollectionsOfTheName;
    if (other.Name == place.CollectionName) ++place.CollectionsOfTheName;
  }
  if (place.CollectionRank < 0) throw EListError("The element is not in the favourites store");
  const std::string content = isEntry ? Fingerprint(element) : std::string();
  int identicalBefore = 0;
  for (const TFavoriteEntry& entry : Entries(collection)) {
    const std::string entryContent = Fingerprint(entry.Element);
    place.CollectionEntries.push_back(std::hash<std::string>()(entryContent));
    // Comes after the hash is stored, because the hashes of all entries are needed even when the
    // entry has been found or a collection was asked for.
    if (!isEntry || place.EntryRank >= 0) continue;
    if (entry.Element == element)
      place.EntryRank = identicalBefore;
    else if (entryContent == content)
      ++identicalBefore;
  }
  if (!isEntry) return place;
  if (place.EntryRank < 0) throw EListError("The entry is not in its collection");
  place.EntryContent = content;
  place.EntryName = element.ReadString("Name", "");
  return place;
}

// Among the collections with the remembered name, takes the one that shares most entries with the
// remembered one. Its rank alone could mislead once another program has added or removed
// collections.
TXmlNode TFavoritesStore::FindCollection(const TStorePlace& place) const {
  std::vector<TXmlNode> candidates;
  for (const TFavoriteCollection& collection : Collections())
    if (collection.Name == place.CollectionName) candidates.push_back(collection.Element);
  const auto rank = static_cast<std::size_t>(place.CollectionRank);
  // With fewer collections of the name than before, one has gone and the ranks behind it have
  // moved up.
  const bool ranksHold = candidates.size() >= static_cast<std::size_t>(place.CollectionsOfTheName);
  // An empty collection has no entries to compare, which leaves only the rank.
  if (place.CollectionEntries.empty())
    return ranksHold && rank < candidates.size() ? candidates[rank] : TXmlNode();
  TXmlNode best;
  int bestShared = 0;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    // Counts how often each hash may still be matched, so duplicates are not counted too often: A,
    // A, B remembered against A, A, A shares two. A hash not remembered starts at 0 and does not
    // match.
    std::unordered_map<std::size_t, int> remembered;
    for (const std::size_t entry : place.CollectionEntries) ++remembered[entry];
    int shared = 0;
    for (const TFavoriteEntry& entry : Entries(candidates[i]))
      if (int& left = remembered[std::hash<std::string>()(Fingerprint(entry.Element))]; left > 0) {
        --left;
        ++shared;
      }
    // On a tie the remembered rank decides, else the first candidate stays. If two candidates
    // share three entries each and the rank is 1, the second replaces the first. A candidate that
    // shares nothing is not taken.
    if (shared > bestShared || (shared > 0 && shared == bestShared && ranksHold && i == rank)) {
      best = candidates[i];
      bestShared = shared;
    }
  }
  return best;
}

TXmlNode TFavoritesStore::Find(const TStorePlace& place) const {
  if (!place) return TXmlNode();
  const TXmlNode collection = FindCollection(place);
  // Without entry content the place stands for the collection itself.
  if (!collection || place.EntryContent.empty()) return collection;
  int rank = 0;
  for (const TFavoriteEntry& candidate : Entries(collection)) {
    if (Fingerprint(candidate.Element) != place.EntryContent) continue;
    // The rank goes up only for identical entries: rank 1 returns the second copy, and if only one
    // is left, nothing is found.
    if (rank++ == place.EntryRank) return candidate.Element;
  }
  return TXmlNode();
}

// Like Find, but throws a message for the user instead of returning an empty node.
TXmlNode TFavoritesStore::Located(const TStorePlace& place) const {
  const TXmlNode element = Find(place);
  if (element) return element;
  if (place.EntryContent.empty())
    throw EFavoriteGone("The collection '" + place.CollectionName +
                        "' is no longer in the favourites as they were shown: another program "
                        "has renamed or removed it. The favourites are shown as they are now.");
  throw EFavoriteGone("The favourite '" + place.EntryName + "' of the collection '" +
                      place.CollectionName +
                      "' is no longer in the favourites as they were shown: another program has "
                      "changed or removed it. The favourites are shown as they are now.");
}
