// The favourites store: named collections of favourite genotypes in one XML
// file, Images.xml. Each window that works on the store owns one
// TFavoritesStore (and so its own document), changes it through these
// operations and saves after every change.
#pragma once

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
  // Writes the whole store in the readable layout. If the file on disk was
  // unreadable at Open, it is kept as "<path>.unreadable-<date>" (a second
  // name given before the new store replaces it, so that a crash in between
  // loses neither); that name is returned so the caller can tell the user
  // (otherwise the empty text). Throws EXmlError when the file cannot be written; the
  // previous file and the document in memory are then unchanged.
  std::string Save();
  // The file found unreadable at Open, or the empty text.
  const std::string& UnreadableFile() const { return FUnreadableFile; }
  // What becomes of the file found unreadable at Open, for the user who is
  // told that it could not be read.
  std::string UnreadableFilePlan() const;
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

  std::string FPath;
  TXmlDocument FDocument;
  std::string FUnreadableFile;
  std::string FKeptUnreadableAs;
};
