// The favourites windows under test: a real main window, a private current
// folder for Images.xml, stores written as text, and a script of answers for
// the message and input boxes the windows open.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QStringList>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "fFavorites.h"
#include "fVisaro.h"
#include "uGuiTestSupport.h"
#include "uScratchFolder.h"

class QTreeWidget;

// Failures show texts as text.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

class QTreeWidgetItem;

// The dialog script of the support library, leaving the favourites windows
// themselves alone.
class TModalScript : public TDialogScript {
 public:
  TModalScript() : TDialogScript({"TfrmFavorites", "TfrmAddToFavorites"}) {}
};

// Collections of a store file by name, each with its entries' names, in
// document order.
using TStoreOutline = std::vector<std::pair<std::string, std::vector<std::string>>>;

// An entry whose genotype has the inputs its flags call for (the bias, three
// coordinates, four noise samples, three colour selectors), a Gaussian
// output, a link from the bias and a link with Weight from the last input to
// the output. A grey entry has no UseColor element, as entries stored before
// colour was remembered.
std::string EntryText(const std::string& name, bool coords, bool perlinNoise,
                      const std::string& weight = "1.5", bool useColor = false);
std::string CollectionText(const std::string& name, const std::vector<std::string>& entries);
// A whole store file around Body.
std::string StoreText(const std::string& body);

class FavoritesFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string StorePath() const;
  void WriteStore(const std::string& text) const;
  // Writes Bytes as the store file as they are; returns what the store's
  // reader says of them (empty when it reads them).
  std::string WriteUnreadableStore(const std::string& bytes) const;
  bool StoreExists() const;
  std::string ReadStore() const;
  TStoreOutline Outline() const;
  // The genes of the store's first entry of that name in the first
  // collection of that name, as GenesText gives them.
  std::string GenesOf(const std::string& collection, const std::string& entry) const;

  // The browser as the "&Favorites" button shows it, but not modal, so that
  // the test drives it between events.
  std::unique_ptr<TfrmFavorites> OpenBrowser();

  // The main window's view of Genotype, drawn as RenderGenotypeToView does.
  TPixelBuffer Picture(TGenotype& genotype) const;
  TGenotypeList& Genotypes() const { return *Main->Population().Genotypes; }
  std::vector<TPixelBuffer> MainPictures() const;

  std::unique_ptr<TfrmVisaro> Main;

 private:
  TScratchFolder FFolder;
};

// The genes of Genotype as the store writes them, Fitness and the nodes'
// drawing positions (XPos) left out.
std::string GenesText(const TGenotype& genotype);

QStringList Captions(const QTreeWidget* list, int column = 0);
QTreeWidgetItem* ItemCaptioned(const QTreeWidget* list, const QString& caption);
// A left click on the item, as the user selects it.
void ClickItem(QTreeWidget* list, const QString& caption);
// The selected item's caption, or the empty text.
QString SelectedCaption(const QTreeWidget* list);
