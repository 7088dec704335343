// The favourites store: named collections of favourite genotypes in one XML
// file, Images.xml. Each window that works on the store owns one
// TFavoritesStore (and so its own document), changes it through these
// operations and saves after every change. Two instances of the program may
// work on one file: each change is made to the file as it is now (Update).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "uNeatClasses.h"
#include "uXmlDocument.h"

inline constexpr const char* FavoritesStoreFileName = "Images.xml";

// The favourites file in use: the one UseFavoritesStore named, else
// Images.xml in the current directory.
std::string FavoritesStorePath();
// Makes Path the file of every store opened without a path of its own (the
// program's choice at start-up, see uFavoritesLocation.h); the empty text
// goes back to Images.xml in the current directory.
void UseFavoritesStore(std::string path);

struct TFavoriteCollection {
  TXmlNode Element;
  std::string Name;
};

struct TFavoriteEntry {
  TXmlNode Element;
  std::string Name;
  bool Coords = false;
  bool PerlinNoise = false;
  // Entries stored before colour was remembered have no UseColor element
  // and were drawn in grey.
  bool UseColor = false;
};

// What a store file was when it was last read or written here. Another
// stamp on disk means that another program (another instance of Visaro)
// has written it since.
struct TStoreFileStamp {
  bool Exists = false;
  std::int64_t Size = 0;
  std::int64_t ModifiedNanoseconds = 0;
  std::size_t ContentHash = 0;
  bool operator==(const TStoreFileStamp&) const = default;
};

// An element of the store as it is found again once the file has been read
// anew. A collection is known by its name, its rank among the collections
// of that name and the entries it held: a new collection of a name comes
// after the others, so the rank holds while none of that name was removed;
// once one was, the collection that holds the most of those entries is the
// one. An entry is known by its whole content (name, options and genes) and
// its rank among the identical entries of its collection.
struct TStorePlace {
  std::string CollectionName;
  // -1: the place of nothing.
  int CollectionRank = -1;
  int CollectionsOfTheName = 0;
  // The hashes of the collection's entries' contents.
  std::vector<std::size_t> CollectionEntries;
  // Empty for the place of a collection.
  std::string EntryContent;
  std::string EntryName;
  int EntryRank = -1;
  explicit operator bool() const { return CollectionRank >= 0; }
};

// The element a place names is no longer in the store: another program has
// changed or removed it.
class EFavoriteGone : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TFavoritesStore {
 public:
  // An empty path means FavoritesStorePath() at the time the store is
  // opened or saved.
  explicit TFavoritesStore(std::string path = "");

  std::string Path() const;
  TXmlDocument& Document() { return FDocument; }

  // Loads the store file, or starts an empty store when there is none (the
  // file is written at the first save). A file that exists but cannot be
  // read throws EXmlError with the reader's message; the store is then empty
  // and usable, and the first save keeps the unreadable file beside the new
  // one instead of overwriting it. Temporary files that killed saves left
  // beside the store are removed (so are they at every save).
  void Open();
  // Brings the document up to date with the file when another program has
  // written it since it was read or written here, runs Change on the
  // document and saves it, holding an advisory lock (flock) on the file
  // throughout, so that two instances of the program never change the
  // store at once and neither loses what the other stored. A file that has
  // gone is not read: the save makes it again. Returns whether the document
  // was read anew, which leaves every element handle taken before stale
  // (Readings() tells that too when Change or the save throws). Throws
  // EXmlError when another program holds the lock for longer than LockWait,
  // or the file cannot be read or written; what Change throws passes
  // through, and nothing is saved then.
  bool Update(const std::function<void()>& change);
  // How long Update waits for another program's lock on the file.
  std::chrono::milliseconds LockWait{3000};
  // How many times the document has been read from the file.
  int Readings() const { return FReadings; }
  // Where Element (a collection or an entry) is, for finding it again after
  // a reading; the place of nothing for none.
  TStorePlace PlaceOf(TXmlNode element) const;
  // The element at Place, or none when it is not there (or Place is the
  // place of nothing).
  TXmlNode Find(const TStorePlace& place) const;
  // The element at Place; EFavoriteGone saying which when it is not there.
  TXmlNode Located(const TStorePlace& place) const;

  // Writes the whole store in the readable layout. If the file on disk was
  // unreadable at Open, it is kept as "<path>.unreadable-<date>" (a second
  // name given before the new store replaces it, so that a crash in between
  // loses neither); that name is returned so the caller can tell the user
  // (otherwise the empty text). Throws EXmlError when the file cannot be written; the
  // previous file and the document in memory are then unchanged. A store
  // that is not a regular file (a folder, a FIFO, a device; a link to a
  // regular file is one) is refused before anything is opened for writing.
  std::string Save();
  // The file found unreadable at Open, or the empty text.
  const std::string& UnreadableFile() const { return FUnreadableFile; }
  // What becomes of the file found unreadable at Open, for the user who is
  // told that it could not be read.
  std::string UnreadableFilePlan() const;
  // The file found unreadable at Open is one the first save moves aside to
  // start a new store (a FIFO or a device is no such file: saves refuse it).
  bool FirstSaveStartsAnew() const;
  // Where the last save put the unreadable file, or the empty text.
  const std::string& KeptUnreadableAs() const { return FKeptUnreadableAs; }
  // Tells the user where the last save put the unreadable file; the empty
  // text when it put none aside.
  std::string KeptUnreadableNote() const;
  // Empties the document (after the add dialog saved).
  void Clear() { FDocument.Clear(); }

  // The root's Collection children in document order.
  std::vector<TFavoriteCollection> Collections() const;
  // The collection's Genotype children in document order.
  std::vector<TFavoriteEntry> Entries(TXmlNode collection) const;
  // The first collection of that name, or none.
  TXmlNode FindCollection(std::string_view name) const;
  // The first entry of that name in Collection, or none.
  TXmlNode FindEntry(TXmlNode collection, std::string_view name) const;

  // A new last collection.
  TXmlNode AddCollection(std::string_view name);
  // A new last entry of Collection holding Genotype. Throws EConvertError,
  // adding nothing, when the genotype has a value that cannot be stored.
  // UseColor is written only when set: a grey entry is stored exactly as it
  // was before colour was remembered.
  TXmlNode AddEntry(TXmlNode collection, std::string_view name, const TGenotype& genotype,
                    bool coords, bool perlinNoise, bool useColor = false);
  void RenameCollection(TXmlNode collection, std::string_view name);
  void RenameEntry(TXmlNode entry, std::string_view name);
  // Entry becomes the last entry of Collection, with everything below it.
  void MoveEntry(TXmlNode entry, TXmlNode collection);
  // Removes a collection or an entry with everything below it.
  void Delete(TXmlNode element);
  // Reads Entry into Genotype (XMLToGenotype).
  void LoadEntry(TXmlNode entry, TGenotype& genotype) const;

 private:
  TXmlNode Root() const;
  TXmlNode FindCollection(const TStorePlace& place) const;
  // Reads the file at Path into the document and takes its stamp.
  void Read(const std::string& path);
  // The document anew from the file when its stamp is not the one taken here.
  bool ReadAgainIfChanged(const std::string& path);

  std::string FPath;
  TXmlDocument FDocument;
  std::string FUnreadableFile;
  std::string FKeptUnreadableAs;
  TStoreFileStamp FStamp;
  int FReadings = 0;
};
