// The browser's commands on the store: moving an entry by drag and drop,
// renaming and deleting entries and collections, adding collections; what
// the file shows after each, and what survives all of them.
#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>

#include "uFavoritesFixture.h"

namespace {

// "apples" sorts first and is selected when the browser opens. The Note and
// the Remark are children the store does not know.
const std::string Fixture = StoreText(
    CollectionText("trees", {EntryText("Oak", true, false), "<Remark>inside</Remark>"}) +
    "<Note>keep me</Note>" +
    CollectionText("apples",
                   {EntryText("Red", true, false), EntryText("Green", true, false, "-1.5")}) +
    CollectionText("Birds", {EntryText("Owl", true, false)}) + CollectionText("Birds", {}));

// The collections stand in file order, not in the sorted order of the list, which is why "apples"
// is at index 1 wherever a test reads Outline()[1]. The Note and the Remark do not appear in an
// outline, so their survival is tested on the file's text.
const TStoreOutline FixtureOutline{
    {"trees", {"Oak"}}, {"apples", {"Red", "Green"}}, {"Birds", {"Owl"}}, {"Birds", {}}};

// Changes the first occurrence only and returns the text as it was when there is none. Applied to
// Before it gives the whole expected file, so a test that expects one changed name also proves
// that every other byte stayed the same.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Gives each test a browser already open on the fixture, with "apples" selected and no entry
// selected. The store has to be written before the browser opens, and Before is read back from the
// file so that later comparisons are against what is really on disk.
class FavoritesCommandsTest : public FavoritesFixture {
 protected:
  void SetUp() override {
    FavoritesFixture::SetUp();
    WriteStore(Fixture);
    Before = ReadStore();
    Browser = OpenBrowser();
  }
  void TearDown() override {
    // The browser goes first, while the main window and the store it was opened on are still
    // there.
    Browser.reset();
    FavoritesFixture::TearDown();
  }

  QPoint CenterOfCollection(const QString& caption) const {
    // visualItemRect answers in viewport coordinates, the same ones the drag events carry.
    return Browser->lvCollections->visualItemRect(ItemCaptioned(Browser->lvCollections, caption))
        .center();
  }
  // An entry dragged over the collection list: the enter, a move to Point
  // and, when Drop, the drop there. Returns whether the move was accepted.
  bool DragEntryTo(QPoint point, bool drop, const char* format = FavoriteEntryMimeType) const {
    QMimeData data;
    // The data is empty because only the format is looked at. Which entry moves is decided by the
    // selection in the image list, so a test has to select one first.
    data.setData(format, QByteArray());
    QWidget* viewport = Browser->lvCollections->viewport();
    QDragEnterEvent enter(point, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(point, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    // The drop is sent even when the move was refused. The tests of refused drags thus also show
    // that a drop arriving anyway changes nothing.
    if (drop) {
      QDropEvent dropped(point, Qt::MoveAction, &data, Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(viewport, &dropped);
    }
    // This is the answer to the move, not to the drop. What the drop did has to be read from the
    // store.
    return move.isAccepted();
  }
  void SelectEntry(const QString& collection, const QString& entry) const {
    // The collection comes first, because clicking it is what fills the image list with its
    // entries.
    ClickItem(Browser->lvCollections, collection);
    ClickItem(Browser->lvImages, entry);
  }

  std::string Before;
  std::unique_ptr<TfrmFavorites> Browser;
};

TEST_F(FavoritesCommandsTest, ADroppedEntryBecomesTheLastOfThatCollectionAtOnceInTheFile) {
  SelectEntry("apples", "Red");
  EXPECT_TRUE(DragEntryTo(CenterOfCollection("trees"), true));
  // Red goes behind Oak. The collections themselves keep their order in the file.
  EXPECT_EQ(
      Outline(),
      (TStoreOutline{
          {"trees", {"Oak", "Red"}}, {"apples", {"Green"}}, {"Birds", {"Owl"}}, {"Birds", {}}}));
  // The selection stays on the collection the entry came from, so the image list shows what is
  // left there.
  EXPECT_EQ(SelectedCaption(Browser->lvCollections), "apples");
  EXPECT_EQ(Captions(Browser->lvImages), QStringList{"Green"});
}

TEST_F(FavoritesCommandsTest, AnEntryDroppedOnItsOwnCollectionMovesToItsEnd) {
  SelectEntry("apples", "Red");
  EXPECT_TRUE(DragEntryTo(CenterOfCollection("apples"), true));
  // The entry is taken out and added again at the end, so Red, Green becomes Green, Red and
  // nothing is doubled.
  EXPECT_EQ(Outline()[1], (TStoreOutline::value_type{"apples", {"Green", "Red"}}));
  EXPECT_EQ(Captions(Browser->lvImages), (QStringList{"Green", "Red"}));
}

TEST_F(FavoritesCommandsTest, DropsWithoutAnEntryAnItemOrAnEntryDragAreRefused) {
  const QPoint onTrees = CenterOfCollection("trees");
  // "apples" is selected on opening but none of its entries is, so there is nothing to move.
  EXPECT_FALSE(DragEntryTo(onTrees, true)) << "no entry selected";
  // From here on an entry is selected, so the two refusals below can only come from the place and
  // from the format.
  ClickItem(Browser->lvImages, "Red");
  // Two pixels above the lower edge of the viewport there is no row, since the four collections do
  // not fill the list.
  const QPoint belowTheItems(10, Browser->lvCollections->viewport()->height() - 2);
  EXPECT_FALSE(DragEntryTo(belowTheItems, true)) << "no collection there";
  // The place and the selection would both do here. The foreign format alone is the reason for the
  // refusal.
  EXPECT_FALSE(DragEntryTo(onTrees, true, "text/plain")) << "not an entry";
  EXPECT_EQ(ReadStore(), Before);
  EXPECT_EQ(Captions(Browser->lvImages), (QStringList{"Red", "Green"}));
}

TEST_F(FavoritesCommandsTest, TheImageListStartsDragsOfItsEntries) {
  EXPECT_TRUE(Browser->lvImages->dragEnabled());
  // DragOnly lets entries leave the list but takes no drops in it, so entries cannot be reordered
  // by dragging them within the list.
  EXPECT_EQ(Browser->lvImages->dragDropMode(), QAbstractItemView::DragOnly);
  EXPECT_TRUE(Browser->lvCollections->viewport()->acceptDrops());
}

// Renaming an entry asks "New name" with the current name; the genes stay
// byte for byte as they were.
struct TRenameCase {
  const char* Label;
  bool Cancel;
  const char* Typed;
};

class FavoritesRenameImage : public FavoritesCommandsTest,
                             public ::testing::WithParamInterface<TRenameCase> {};

TEST_P(FavoritesRenameImage, ChangesOnlyTheName) {
  const TRenameCase& row = GetParam();
  TModalScript boxes;
  // The Cancel row and the empty-name row both have an empty Typed, so only the flag tells a
  // cancelled box from one confirmed without text.
  if (row.Cancel)
    boxes.CancelInput();
  else
    boxes.Type(row.Typed);
  ClickItem(Browser->lvImages, "Red");
  Browser->RenameImage1->trigger();

  // The last part is the text the box opened with, here the entry's current name.
  EXPECT_EQ(boxes.Seen, QStringList{"New name|New name|Red"});
  if (row.Cancel) {
    EXPECT_EQ(Captions(Browser->lvImages), (QStringList{"Red", "Green"}));
    EXPECT_EQ(ReadStore(), Before);
    return;
  }
  EXPECT_EQ(Captions(Browser->lvImages), (QStringList{row.Typed, "Green"}));
  const std::string renamed = std::string("<Name>") + row.Typed + "</Name>";
  // An empty name is written as a self-closing element, so "<Name>Red</Name>" becomes "<Name/>".
  // The rest of the file has to equal Before.
  EXPECT_EQ(ReadStore(), Replaced(Before, "<Name>Red</Name>", *row.Typed ? renamed : "<Name/>"));
}

INSTANTIATE_TEST_SUITE_P(Rows, FavoritesRenameImage,
                         ::testing::Values(TRenameCase{"NewName", false, "Crimson"},
                                           TRenameCase{"EmptyNameIsAccepted", false, ""},
                                           TRenameCase{"Cancel", true, ""}),
                         [](const ::testing::TestParamInfo<TRenameCase>& row) {
                           return std::string(row.param.Label);
                         });

TEST_F(FavoritesCommandsTest, RenamingACollectionResortsTheList) {
  TModalScript boxes;
  boxes.Type("zebra");
  // No click is needed, as "apples" is the collection selected on opening.
  Browser->RenameCollection1->trigger();
  EXPECT_EQ(boxes.Seen, QStringList{"New name|New name|apples"});
  // The renamed collection moves from the first row to the last. The selection and the listed
  // entries go with it, although its row has changed.
  EXPECT_EQ(Captions(Browser->lvCollections), (QStringList{"Birds", "Birds", "trees", "zebra"}));
  EXPECT_EQ(SelectedCaption(Browser->lvCollections), "zebra");
  EXPECT_EQ(Captions(Browser->lvImages), (QStringList{"Red", "Green"}));
  // Only the attribute changes in the file. Sorting concerns the list alone and does not move the
  // collection in the store.
  EXPECT_EQ(ReadStore(), Replaced(Before, "Name=\"apples\"", "Name=\"zebra\""));
}

TEST_F(FavoritesCommandsTest, DeletingAnEntryAsksFirst) {
  TModalScript boxes;
  // The first deletion is declined and the second confirmed, so one test covers both answers.
  boxes.Press(QMessageBox::No).Press(QMessageBox::Yes);
  ClickItem(Browser->lvImages, "Red");
  Browser->DeleteImage1->trigger();
  EXPECT_EQ(ReadStore(), Before);
  EXPECT_EQ(Captions(Browser->lvImages), (QStringList{"Red", "Green"}));

  // Red is still selected and previewed after the No. Its genes are kept as text here because the
  // entry itself is about to go.
  const std::string previewed = GenesText(*Browser->PreviewGenotype);
  Browser->DeleteImage1->trigger();
  EXPECT_EQ(boxes.Seen, (QStringList{"Are you sure?", "Are you sure?"}));
  EXPECT_EQ(Captions(Browser->lvImages), QStringList{"Green"});
  EXPECT_EQ(SelectedCaption(Browser->lvImages), "");
  // When a row is removed, Qt makes a neighbouring row the current one. That must not count as
  // choosing it: Green is neither selected nor previewed, and the preview still holds Red.
  EXPECT_EQ(GenesText(*Browser->PreviewGenotype), previewed) << "the neighbour was previewed";
  EXPECT_EQ(Outline(),
            (TStoreOutline{
                {"trees", {"Oak"}}, {"apples", {"Green"}}, {"Birds", {"Owl"}}, {"Birds", {}}}));
}

TEST_F(FavoritesCommandsTest, DeletingOneOfTwoCollectionsOfAName) {
  TModalScript boxes;
  boxes.Press(QMessageBox::Yes);
  // The first "Birds" is the first in the file, the one with the owl.
  ClickItem(Browser->lvCollections, "Birds");
  // The caption alone does not tell which "Birds" was clicked. Its owl does, and the test stops
  // here if the empty one was taken.
  ASSERT_EQ(Captions(Browser->lvImages), QStringList{"Owl"});
  Browser->DeleteCollection1->trigger();
  EXPECT_EQ(boxes.Seen, QStringList{"Are you sure?"});
  EXPECT_EQ(Captions(Browser->lvCollections), (QStringList{"apples", "Birds", "trees"}));
  // After the deletion no neighbour is selected in its place, so a second Delete cannot hit a
  // collection the user did not pick.
  EXPECT_EQ(SelectedCaption(Browser->lvCollections), "");
  EXPECT_EQ(Browser->lvImages->topLevelItemCount(), 0);
  // The "Birds" that is left is the empty one, so the deletion went by the collection and not by
  // its name.
  EXPECT_EQ(Outline(),
            (TStoreOutline{{"trees", {"Oak"}}, {"apples", {"Red", "Green"}}, {"Birds", {}}}));
}

TEST_F(FavoritesCommandsTest, AddingACollection) {
  TModalScript boxes;
  // The answers cover three calls: the first is cancelled, the second is confirmed without a name
  // and brings a notice to close, and the third gives a name that already exists.
  boxes.CancelInput().Type("").Press(QMessageBox::Ok).Type("Birds");
  Browser->Addcollection1->trigger();
  Browser->Addcollection1->trigger();
  EXPECT_EQ(ReadStore(), Before) << "cancelled or empty, yet saved";
  Browser->Addcollection1->trigger();

  EXPECT_EQ(boxes.Seen,
            (QStringList{"Collection name|Collection name|", "Collection name|Collection name|",
                         "You must specify a real name!", "Collection name|Collection name|"}));
  EXPECT_EQ(Captions(Browser->lvCollections),
            (QStringList{"apples", "Birds", "Birds", "Birds", "trees"}));
  TStoreOutline expected = FixtureOutline;
  // A name may occur more than once. The new collection goes to the end of the file even though
  // the list sorts it further up.
  expected.push_back({"Birds", {}});
  EXPECT_EQ(Outline(), expected);
  // Of the three of that name, the new one is selected.
  const std::vector<TFavoriteCollection> collections = Browser->Document.Collections();
  // Three rows read "Birds", so captions cannot show which is selected. The elements are compared
  // instead, and the new one is the last in the document.
  EXPECT_EQ(Browser->SelectedCollection(), collections.back().Element);
  EXPECT_EQ(SelectedCaption(Browser->lvCollections), "Birds");
  EXPECT_EQ(Browser->lvImages->topLevelItemCount(), 0);
}

// The new collection is selected wherever it sorts, ready to be renamed,
// dropped on or deleted.
TEST_F(FavoritesCommandsTest, TheAddedCollectionIsSelected) {
  // The names sort into the middle, to the top and to the bottom of the list, while in the file
  // each is added last. A selection by last row would pass for "zebra" only.
  for (const char* name : {"Moss", "aardvark", "zebra"}) {
    TModalScript boxes;
    boxes.Type(name);
    Browser->Addcollection1->trigger();
    EXPECT_EQ(SelectedCaption(Browser->lvCollections), name);
    EXPECT_EQ(Browser->SelectedCollection(), Browser->Document.Collections().back().Element)
        << name;
    EXPECT_EQ(Browser->lvImages->topLevelItemCount(), 0) << name;
  }
  EXPECT_EQ(Captions(Browser->lvCollections),
            (QStringList{"aardvark", "apples", "Birds", "Birds", "Moss", "trees", "zebra"}));
}

TEST_F(FavoritesCommandsTest, CommandsOnNothingSelectedDoNothing) {
  TModalScript boxes;
  // Clearing the collection selection also empties the image list, so neither an entry nor a
  // collection is left for the commands to act on.
  Browser->lvCollections->clearSelection();
  ASSERT_EQ(Browser->lvImages->topLevelItemCount(), 0);
  // Addcollection1 is not among these, because it needs no selection.
  for (QAction* command : {Browser->RenameImage1, Browser->DeleteImage1, Browser->EvolveImage1,
                           Browser->RenameCollection1, Browser->DeleteCollection1})
    command->trigger();
  QTest::mouseClick(Browser->Button_EvolveImage, Qt::LeftButton);
  EXPECT_EQ(boxes.Seen, QStringList());
  EXPECT_EQ(ReadStore(), Before);
  // A successful evolve closes the browser, so a visible browser shows that both the menu item and
  // the button stopped early.
  EXPECT_TRUE(Browser->isVisible());
}

TEST_F(FavoritesCommandsTest, AFailedSaveIsReportedAndTheChangeStaysForTheNextSave) {
  TModalScript boxes;
  // The answers are the first new name, OK for the report of the failed save, and the second new
  // name. The second save reports nothing.
  boxes.Type("Crimson").Press(QMessageBox::Ok).Type("Lime");
  // A folder in the file's place cannot be replaced by a file.
  std::filesystem::remove(StorePath());
  std::filesystem::create_directory(StorePath());
  ClickItem(Browser->lvImages, "Red");
  Browser->RenameImage1->trigger();
  // The question for the name and the report of the failure. Seen[1] is read next, so the count is
  // asserted.
  ASSERT_EQ(boxes.Seen.size(), 2);
  EXPECT_TRUE(boxes.Seen[1].contains("Images.xml")) << boxes.Seen[1].toStdString();
  // The list shows the new name although the file could not be written: the change is kept in the
  // loaded document.
  EXPECT_EQ(Captions(Browser->lvImages), (QStringList{"Crimson", "Green"}));

  // The empty folder is removed and nothing is put in its place, so the next save has to write the
  // whole file anew.
  std::filesystem::remove(StorePath());
  ClickItem(Browser->lvImages, "Green");
  Browser->RenameImage1->trigger();
  // One save brings both names to disk, Crimson from the failed attempt and Lime from this one.
  EXPECT_EQ(Outline()[1], (TStoreOutline::value_type{"apples", {"Crimson", "Lime"}}));
}

TEST_F(FavoritesCommandsTest, ChildrenTheStoreDoesNotKnowSurviveEveryChange) {
  TModalScript boxes;
  // Five answers serve six changes, since moving an entry asks nothing: three names to type, then
  // a Yes for each of the two deletions.
  boxes.Type("Fresh").Type("Crimson").Type("pears").Press(QMessageBox::Yes).Press(QMessageBox::Yes);
  const struct {
    const char* Label;
    std::function<void()> Change;
  } changes[] = {
      {"add collection", [&] { Browser->Addcollection1->trigger(); }},
      {"rename entry",
       [&] {
         // Adding "Fresh" has just selected it, so "apples" has to be chosen again. It then stays
         // selected through the remaining steps, becomes "pears" and is deleted last.
         SelectEntry("apples", "Red");
         Browser->RenameImage1->trigger();
       }},
      {"rename collection", [&] { Browser->RenameCollection1->trigger(); }},
      {"move entry",
       [&] {
         ClickItem(Browser->lvImages, "Crimson");
         DragEntryTo(CenterOfCollection("trees"), true);
       }},
      {"delete entry",
       [&] {
         ClickItem(Browser->lvImages, "Green");
         Browser->DeleteImage1->trigger();
       }},
      {"delete collection", [&] { Browser->DeleteCollection1->trigger(); }},
  };
  std::string previous = ReadStore();
  // Each change works on what the one before left behind, so their order matters: Crimson has to
  // exist before it is moved, and "pears" goes only after it has served the other steps.
  for (const auto& change : changes) {
    change.Change();
    const std::string now = ReadStore();
    // Without this a command that did nothing would pass, since the unknown children survive that
    // as well.
    EXPECT_NE(now, previous) << change.Label << " saved nothing";
    EXPECT_NE(now.find("<Note>keep me</Note>"), std::string::npos) << change.Label;
    EXPECT_NE(now.find("<Remark>inside</Remark>"), std::string::npos) << change.Label;
    previous = now;
  }
  EXPECT_EQ(boxes.Seen.size(), 5);
  // Crimson lives on in "trees" because it was moved before "pears", the former "apples", was
  // deleted.
  EXPECT_EQ(Outline(),
            (TStoreOutline{
                {"trees", {"Oak", "Crimson"}}, {"Birds", {"Owl"}}, {"Birds", {}}, {"Fresh", {}}}));
}

}  // namespace
