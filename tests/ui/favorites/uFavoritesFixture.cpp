#include "uFavoritesFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QKeyEvent>
#include <QTest>
#include <QTreeWidget>
#include <fstream>
#include <sstream>

#include "fAddToFavorites.h"
#include "uGuiTestSupport.h"
#include "uImageEvolution.h"
#include "uNEATRandom.h"
#include "uNEATToXML.h"
#include "uXmlDocument.h"

namespace {
constexpr int PollMilliseconds = 5;
constexpr const char* AnsweredProperty = "answeredByTest";

QString Describe(QWidget& dialog) {
  if (auto* message = qobject_cast<QMessageBox*>(&dialog)) return message->text();
  if (auto* input = qobject_cast<QInputDialog*>(&dialog))
    return input->windowTitle() + "|" + input->labelText() + "|" + input->textValue();
  return dialog.metaObject()->className();
}

template <class T>
bool Is(QWidget& dialog) {
  return qobject_cast<T*>(&dialog) != nullptr;
}
}  // namespace

TModalScript::TModalScript() : FPoller(new QTimer(qApp)) {
  QObject::connect(FPoller, &QTimer::timeout, FPoller, [this] { Poll(); });
  FPoller->start(PollMilliseconds);
}

TModalScript::~TModalScript() {
  delete FPoller.data();
}

TModalScript& TModalScript::Then(std::function<bool(QWidget&)> wants,
                                 std::function<void(QWidget&)> answer) {
  FSteps.push_back({std::move(wants), std::move(answer)});
  return *this;
}

TModalScript& TModalScript::Press(QMessageBox::StandardButton button) {
  return Then(Is<QMessageBox>,
              [button](QWidget& box) { static_cast<QMessageBox&>(box).button(button)->click(); });
}

TModalScript& TModalScript::Type(const QString& text) {
  return Then(Is<QInputDialog>, [text](QWidget& box) {
    auto& input = static_cast<QInputDialog&>(box);
    input.setTextValue(text);
    input.accept();
  });
}

TModalScript& TModalScript::CancelInput() {
  return Then(Is<QInputDialog>, [](QWidget& box) { static_cast<QInputDialog&>(box).reject(); });
}

TModalScript& TModalScript::ChooseFile(const QString& fileName) {
  return Then(Is<QFileDialog>, [fileName](QWidget& dialog) {
    auto& files = static_cast<QFileDialog&>(dialog);
    const QFileInfo file(fileName);
    files.setDirectory(file.absolutePath());
    TypeFileName(files, file.fileName());
  });
}

TModalScript& TModalScript::Dismiss(const char* className) {
  return Then([className](QWidget& dialog) { return dialog.inherits(className); },
              [](QWidget& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); });
}

void TModalScript::Poll() {
  QWidget* modal = QApplication::activeModalWidget();
  if (!modal || !modal->isVisible() || modal->property(AnsweredProperty).toBool()) return;
  if (Is<TfrmFavorites>(*modal) || Is<TfrmAddToFavorites>(*modal)) return;
  // A dialog stays the active modal widget until its loop has seen the answer.
  modal->setProperty(AnsweredProperty, true);
  Seen.append(Describe(*modal));
  if (FNextStep < FSteps.size() && FSteps[FNextStep].Wants(*modal)) {
    FSteps[FNextStep++].Answer(*modal);
    return;
  }
  Seen.last().prepend("unexpected: ");
  QTest::keyClick(modal, Qt::Key_Escape);
}

std::string EntryText(const std::string& name, bool coords, bool perlinNoise,
                      const std::string& weight, bool useColor) {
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
  ASSERT_TRUE(FFolder.isValid());
  FPreviousFolder = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(FFolder.path()));
  LastCollectionName.clear();
  Main = std::make_unique<TfrmVisaro>();
  RandomGenerator.SetSeed(20240611);
  Main->Restart(true);
}

void FavoritesFixture::TearDown() {
  Main.reset();
  QDir::setCurrent(FPreviousFolder);
}

std::string FavoritesFixture::StorePath() const {
  return FFolder.filePath("Images.xml").toStdString();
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
  return std::string(std::istreambuf_iterator<char>(file), {});
}

TStoreOutline FavoritesFixture::Outline() const {
  TFavoritesStore store(StorePath());
  store.Open();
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
  if (!element) return "no entry " + entry + " in " + collection;
  TGenotype genotype(&Main->Population());
  store.LoadEntry(element, genotype);
  return GenesText(genotype);
}

std::string GenesText(const TGenotype& genotype) {
  TXmlDocument document;
  document.CreateRoot("Genotype");
  GenotypeToXML(genotype, document.Root());
  document.Root().WriteFloat("Fitness", 0);
  // A node's XPos is where the network drawing last put it; a copy of a
  // genotype does not carry it over.
  for (TXmlNode child : document.Root().Children())
    if (child.Name() == "Node") child.WriteFloat("XPos", 0);
  return document.SaveToText();
}

std::unique_ptr<TfrmFavorites> FavoritesFixture::OpenBrowser() {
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
  const QList<QTreeWidgetItem*> found = list->findItems(caption, Qt::MatchExactly);
  return found.isEmpty() ? nullptr : found.first();
}

void ClickItem(QTreeWidget* list, const QString& caption) {
  QTreeWidgetItem* item = ItemCaptioned(list, caption);
  ASSERT_NE(item, nullptr) << "no item " << caption.toStdString();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
}

QString SelectedCaption(const QTreeWidget* list) {
  const QList<QTreeWidgetItem*> selected = list->selectedItems();
  return selected.isEmpty() ? QString() : selected.first()->text(0);
}
