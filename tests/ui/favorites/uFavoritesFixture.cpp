/*
 * Builds favourites stores as text, places them in the scratch folder as Images.xml and reads the
 * outcome back for comparison. Texts are nested from the inside out: EntryText into CollectionText
 * into StoreText, and the result goes to WriteStore. Outline and GenesOf open the store anew on
 * each call, so they report what is on disk and not what a window holds in memory. SetUp must have
 * made Main before GenesOf, Picture or OpenBrowser is called, since they use its population, its
 * renderer or the window itself. The remaining functions find and click list items by caption.
 */
#include "uFavoritesFixture.h"

#include <QFileInfo>
#include <QTest>
#include <QTreeWidget>
#include <fstream>
#include <sstream>

#include "fAddToFavorites.h"
#include "uImageEvolution.h"
#include "uNEATRandom.h"
#include "uNEATToXML.h"
#include "uXmlDocument.h"

// Name and Weight go into the XML unescaped, so they must not contain markup characters.
std::string EntryText(const std::string& name, bool coords, bool perlinNoise,
                      const std::string& weight, bool useColor) {
  // Input IDs run from 0 to inputs - 1, which makes inputs the output node's ID. With coords alone
  // that is 1 + 3 = 4: inputs 0 to 3, output 4, and the weighted link runs from node 3. With no
  // flag set, both links start at node 0.
  const int inputs = 1 + (coords ? 3 : 0) + (perlinNoise ? 4 : 0) + (useColor ? 3 : 0);
  std::ostringstream text;
  text << "<Genotype MaxNodeDepth=\"2\">"
       << "<Name>" << name << "</Name>"
       << "<Coords>" << (coords ? "True" : "False") << "</Coords>"
       << "<PerlinNoise>" << (perlinNoise ? "True" : "False") << "</PerlinNoise>";
  if (useColor) text << "<UseColor>True</UseColor>";
  text << "<Fitness>0</Fitness>";
  for (int id = 0; id < inputs; ++id)
    text << "<Node ID=\"" << id << "\" TransferFunction=\"Sigmoid\" NodeType=\"input\"><XPos>" << id
         << "</XPos><YPos>0</YPos></Node>";
  text << "<Node ID=\"" << inputs << "\" TransferFunction=\"Gaussian\" NodeType=\"output\">"
       << "<XPos>0</XPos><YPos>100</YPos></Node>";
  text << "<Link InnovationID=\"0\"><Weight>0.5</Weight><HeadNodeID>" << inputs
       << "</HeadNodeID><TailNodeID>0</TailNodeID></Link>";
  text << "<Link InnovationID=\"1\"><Weight>" << weight << "</Weight><HeadNodeID>" << inputs
       << "</HeadNodeID><TailNodeID>" << inputs - 1 << "</TailNodeID></Link>";
  text << "</Genotype>";
  return text.str();
}

std::string CollectionText(const std::string& name, const std::vector<std::string>& entries) {
  std::string text = "<Collection Name=\"" + name + "\">";
  for (const std::string& entry : entries) text += entry;
  return text + "</Collection>";
}

std::string StoreText(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"windows-1252\"?><Genotypes>" + body + "</Genotypes>";
}

void FavoritesFixture::SetUp() {
  // Fatal, so that no test goes on to use an Images.xml outside the scratch folder.
  ASSERT_TRUE(FFolder.IsCurrent());
  LastCollectionName.clear();
  Main = std::make_unique<TfrmVisaro>();
  // Seeded after the window is built and just before Restart, so the first population does not
  // depend on random numbers drawn earlier.
  RandomGenerator.SetSeed(20240611);
  Main->Restart(true);
}

void FavoritesFixture::TearDown() {
  // FFolder is declared after Main and would be destroyed before it; the reset here ends the
  // window while its folder still exists.
  Main.reset();
}

std::string FavoritesFixture::StorePath() const {
  return FFolder.FilePath("Images.xml").toStdString();
}

std::string FavoritesFixture::WriteUnreadableStore(const std::string& bytes) const {
  std::ofstream(StorePath(), std::ios::binary) << bytes;
  // An exception of another type is not caught, so it fails the test instead of being returned as
  // a message.
  try {
    TFavoritesStore(StorePath()).Open();
  } catch (const EXmlError& error) {
    return error.what();
  }
  return {};
}

void FavoritesFixture::WriteStore(const std::string& text) const {
  // In the store's own layout, so that a test can compare the file after a
  // change with the file before it.
  TXmlDocument document;
  document.LoadFromText(text, "fixture");
  std::ofstream(StorePath(), std::ios::binary) << document.SaveToText();
}

bool FavoritesFixture::StoreExists() const {
  return QFile::exists(QString::fromStdString(StorePath()));
}

std::string FavoritesFixture::ReadStore() const {
  std::ifstream file(StorePath(), std::ios::binary);
  // A missing file also gives an empty string; StoreExists tells the two cases apart.
  return std::string(std::istreambuf_iterator<char>(file), {});
}

TStoreOutline FavoritesFixture::Outline() const {
  TFavoritesStore store(StorePath());
  store.Open();
  // A list of pairs rather than a map, so repeated names and the document order survive.
  TStoreOutline outline;
  for (const TFavoriteCollection& collection : store.Collections()) {
    std::vector<std::string> entries;
    for (const TFavoriteEntry& entry : store.Entries(collection.Element))
      entries.push_back(entry.Name);
    outline.emplace_back(collection.Name, entries);
  }
  return outline;
}

std::string FavoritesFixture::GenesOf(const std::string& collection,
                                      const std::string& entry) const {
  TFavoritesStore store(StorePath());
  store.Open();
  const TXmlNode element = store.FindEntry(store.FindCollection(collection), entry);
  // This text cannot equal a GenesText result, so a comparison fails and its message says which
  // entry was missing.
  if (!element) return "no entry " + entry + " in " + collection;
  TGenotype genotype(&Main->Population());
  store.LoadEntry(element, genotype);
  return GenesText(genotype);
}

std::string GenesText(const TGenotype& genotype) {
  TXmlDocument document;
  document.CreateRoot("Genotype");
  GenotypeToXML(genotype, document.Root());
  // Fitness is overwritten with 0, so two genotypes with the same genes but different scores give
  // the same text.
  document.Root().WriteFloat("Fitness", 0);
  // A node's XPos is where the network drawing last put it; a copy of a
  // genotype does not carry it over.
  for (TXmlNode child : document.Root().Children())
    if (child.Name() == "Node") child.WriteFloat("XPos", 0);
  return document.SaveToText();
}

std::unique_ptr<TfrmFavorites> FavoritesFixture::OpenBrowser() {
  // Set by hand, because showing the browser directly bypasses the button, during whose modal run
  // the flag is true.
  Main->FavoritesOpen = true;
  auto browser = std::make_unique<TfrmFavorites>(*Main);
  browser->show();
  return browser;
}

TPixelBuffer FavoritesFixture::Picture(TGenotype& genotype) const {
  TPixelBuffer picture(ImageViewWidth, ImageViewHeight);
  Main->RenderGenotype(genotype, picture, 1);
  return picture;
}

std::vector<TPixelBuffer> FavoritesFixture::MainPictures() const {
  std::vector<TPixelBuffer> pictures;
  for (const auto& view : Main->ImageViews) pictures.push_back(view->Bitmap());
  return pictures;
}

QStringList Captions(const QTreeWidget* list, int column) {
  QStringList captions;
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    captions.append(list->topLevelItem(i)->text(column));
  return captions;
}

QTreeWidgetItem* ItemCaptioned(const QTreeWidget* list, const QString& caption) {
  // Without further flags findItems looks at column 0 of the top-level items; of several equal
  // captions the first is taken.
  const QList<QTreeWidgetItem*> found = list->findItems(caption, Qt::MatchExactly);
  return found.isEmpty() ? nullptr : found.first();
}

// The click goes to the viewport because visualItemRect is given in its coordinates. The fatal
// check leaves this function alone, so the calling test continues after a missing item.
void ClickItem(QTreeWidget* list, const QString& caption) {
  QTreeWidgetItem* item = ItemCaptioned(list, caption);
  ASSERT_NE(item, nullptr) << "no item " << caption.toStdString();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
}

QString SelectedCaption(const QTreeWidget* list) {
  const QList<QTreeWidgetItem*> selected = list->selectedItems();
  return selected.isEmpty() ? QString() : selected.first()->text(0);
}
