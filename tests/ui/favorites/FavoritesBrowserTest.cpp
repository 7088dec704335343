// The favourites browser as it opens: its layout, its two lists with their
// order and marks, its menus, and the stores it cannot read.
#include <QApplication>
#include <QContextMenuEvent>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>

#include "uFavoritesFixture.h"
#include "uImageView.h"

namespace {

// Collections out of order, two of the same name, an entry for each pair of
// input flags, and a root child the store does not know.
const std::string Fixture = StoreText(
    CollectionText("trees", {EntryText("Oak", true, false), EntryText("Birch", false, true),
                             EntryText("Pine", true, true), EntryText("Plain", false, false)}) +
    CollectionText("Birds", {EntryText("Owl", true, false)}) + "<Note>keep me</Note>" +
    CollectionText("apples", {EntryText("Red", true, false), EntryText("Green", true, false)}) +
    CollectionText("Birds", {}));

using FavoritesBrowserTest = FavoritesFixture;

TEST_F(FavoritesBrowserTest, LooksAsDesignedAndGrowsWithTheWindow) {
  const auto browser = OpenBrowser();
  EXPECT_EQ(browser->windowTitle(), "Favorites - " + QString::fromStdString(StorePath()));
  // frameGeometry counts the window frame, so this is the outer size, not the size of the client
  // area.
  EXPECT_EQ(browser->frameGeometry().size(), QSize(550, 460));
  EXPECT_TRUE(browser->isSizeGripEnabled());
  // In Qt a widget whose minimum and maximum sizes are equal is fixed, so a difference here means
  // the user can drag the window larger or smaller.
  EXPECT_NE(browser->minimumSize(), browser->maximumSize()) << "the browser cannot be resized";
  EXPECT_EQ(browser->Image->geometry(), QRect(16, 32, 210, 128));
  EXPECT_EQ(browser->Shape1->geometry(), QRect(8, 24, 225, 145));
  EXPECT_EQ(browser->Button_EvolveImage->text(), "&Evolve Image");
  EXPECT_EQ(browser->lvCollections->columnCount(), 1);
  EXPECT_EQ(browser->lvCollections->headerItem()->text(0), "Name");
  ASSERT_EQ(browser->lvImages->columnCount(), 4);
  EXPECT_EQ(browser->lvImages->headerItem()->text(0), "Name");
  EXPECT_EQ(browser->lvImages->headerItem()->text(1), "Coords");
  EXPECT_EQ(browser->lvImages->headerItem()->text(2), "P. Noise");
  EXPECT_EQ(browser->lvImages->headerItem()->text(3), "Color");
  EXPECT_EQ(browser->lvImages->columnWidth(2), 60);
  EXPECT_EQ(browser->lvImages->columnWidth(3), 60);

  // The places are taken before the resize, so the expectations below are differences from the
  // starting layout and do not depend on the font or style.
  const QRect images = browser->lvImages->geometry();
  const QRect collections = browser->lvCollections->geometry();
  const QRect button = browser->Button_EvolveImage->geometry();
  // The window grows by 100 across and 50 down. The image list takes both, the collection list
  // only the 50 in height, the button moves down by 50 without growing, and the preview stays
  // where it was.
  browser->resize(browser->size() + QSize(100, 50));
  EXPECT_EQ(browser->lvImages->geometry(), images.adjusted(0, 0, 100, 50));
  EXPECT_EQ(browser->lvCollections->geometry(), collections.adjusted(0, 0, 0, 50));
  EXPECT_EQ(browser->Button_EvolveImage->geometry(), button.translated(0, 50));
  EXPECT_EQ(browser->Image->geometry(), QRect(16, 32, 210, 128));
}

TEST_F(FavoritesBrowserTest, ListsCollectionsByNameAndTheEntriesOfTheSelectedOneInStoreOrder) {
  WriteStore(Fixture);
  const std::string before = ReadStore();
  // No answers are scripted: a box that opened anyway would be recorded in Seen, which has to be
  // empty at the end.
  TModalScript boxes;
  const auto browser = OpenBrowser();

  // The order ignores case. Sorting by character code would put "Birds" before "apples", as
  // capitals come first there.
  EXPECT_EQ(Captions(browser->lvCollections), (QStringList{"apples", "Birds", "Birds", "trees"}));
  // The first collection in sorted order is selected on opening and its entries are listed, but no
  // entry is selected, so nothing is previewed yet.
  EXPECT_EQ(SelectedCaption(browser->lvCollections), "apples");
  EXPECT_EQ(Captions(browser->lvImages), (QStringList{"Red", "Green"}));
  EXPECT_EQ(SelectedCaption(browser->lvImages), "");

  ClickItem(browser->lvCollections, "trees");
  EXPECT_EQ(Captions(browser->lvImages), (QStringList{"Oak", "Birch", "Pine", "Plain"}));
  // Column 1 follows the first flag of EntryText and column 2 the second: Pine has both marks,
  // Plain has neither.
  EXPECT_EQ(Captions(browser->lvImages, 1), (QStringList{"x", "", "x", ""}));
  EXPECT_EQ(Captions(browser->lvImages, 2), (QStringList{"", "x", "x", ""}));

  // The first "Birds" is the first in the file, the one with the owl.
  browser->lvCollections->setCurrentItem(browser->lvCollections->topLevelItem(1));
  EXPECT_EQ(Captions(browser->lvImages), QStringList{"Owl"});
  // The two "Birds" share a caption, so they are reached by row. The second one is empty and must
  // clear the owl from the image list.
  browser->lvCollections->setCurrentItem(browser->lvCollections->topLevelItem(2));
  EXPECT_EQ(Captions(browser->lvImages), QStringList());

  browser->close();
  EXPECT_EQ(boxes.Seen, QStringList());
  EXPECT_EQ(ReadStore(), before) << "looking changed the file";
}

TEST_F(FavoritesBrowserTest, TheColorColumnMarksEntriesStoredInColour) {
  // The last argument of EntryText stores the entry in colour. Grey leaves it out, Sunset combines
  // it with Coords and Storm with Perlin Noise, which shows that the colour mark depends on
  // neither of the other columns.
  WriteStore(StoreText(CollectionText(
      "Mixed", {EntryText("Grey", true, false), EntryText("Sunset", true, false, "1.5", true),
                EntryText("Storm", false, true, "1.5", true)})));
  const auto browser = OpenBrowser();
  EXPECT_EQ(Captions(browser->lvImages), (QStringList{"Grey", "Sunset", "Storm"}));
  EXPECT_EQ(Captions(browser->lvImages, 1), (QStringList{"x", "x", ""}));
  EXPECT_EQ(Captions(browser->lvImages, 2), (QStringList{"", "", "x"}));
  EXPECT_EQ(Captions(browser->lvImages, 3), (QStringList{"", "x", "x"}));
}

// Shrunk as far as it goes, with more collections and entries than fit, the
// browser still shows every control whole, the image list every column and
// the collection list a few rows; and it can be made smaller than designed.
TEST_F(FavoritesBrowserTest, TheSmallestSizeShowsEveryControlWhole) {
  std::string collections;
  std::vector<std::string> entries;
  // All twelve entries go into "A first", which sorts ahead of "Collection 0" and is therefore the
  // one selected on opening. With the twelve empty collections the other list holds thirteen rows.
  for (int i = 0; i < 12; ++i) {
    collections += CollectionText("Collection " + std::to_string(i), {});
    entries.push_back(EntryText("Image " + std::to_string(i), true, false));
  }
  WriteStore(StoreText(CollectionText("A first", entries) + collections));
  const auto browser = OpenBrowser();
  // The checks below only mean something when the image list is really filled, so the test stops
  // here if it is not.
  ASSERT_EQ(browser->lvImages->topLevelItemCount(), 12);
  const QSize designed = browser->size();

  // 100 by 100 lies below the minimum size, and Qt holds a resize to that minimum, so the window
  // ends up as small as a user could make it.
  browser->resize(100, 100);
  EXPECT_EQ(browser->size(), browser->minimumSize());
  EXPECT_LT(browser->width(), designed.width());
  EXPECT_LT(browser->height(), designed.height());

  // The preview image is left out because it lies inside Shape1 and would count as covered by it.
  // It has its own check after the loop.
  QWidget* const controls[] = {browser->Label3,
                               browser->Shape1,
                               browser->Label1,
                               browser->lvCollections,
                               browser->Label2,
                               browser->lvImages,
                               browser->Button_EvolveImage};
  for (QWidget* control : controls) {
    // A widget's geometry is in its parent's coordinates, the same system as the browser's rect
    // and the other controls' geometries, so the rectangles can be compared directly.
    const QRect place = control->geometry();
    EXPECT_TRUE(browser->rect().contains(place)) << control->objectName().toStdString();
    // A control may be inside the window and still be squeezed, so its width is also held against
    // the least its content asks for.
    EXPECT_GE(place.width(), control->minimumSizeHint().width())
        << control->objectName().toStdString();
    for (QWidget* other : controls) {
      if (other == control) continue;
      EXPECT_FALSE(place.intersects(other->geometry()))
          << control->objectName().toStdString() << " covers " << other->objectName().toStdString();
    }
  }
  EXPECT_TRUE(browser->Shape1->geometry().contains(browser->Image->geometry()));

  const QTreeWidget& images = *browser->lvImages;
  // The header's length is the sum of its column widths. If it were greater than the viewport, the
  // last column would be reachable only by scrolling.
  EXPECT_LE(images.header()->length(), images.viewport()->width()) << "a column is cut off";
  EXPECT_GE(images.columnWidth(0), images.columnWidth(1)) << "no room for the names";
  const QTreeWidget& collectionList = *browser->lvCollections;
  // Row 2 is the third collection. Its rectangle is in viewport coordinates, so a bottom edge
  // within the viewport's height means that three whole rows are on show.
  EXPECT_LE(collectionList.visualItemRect(collectionList.topLevelItem(2)).bottom(),
            collectionList.viewport()->height())
      << "fewer than three collections show";
}

TEST_F(FavoritesBrowserTest, TheSelectionStaysVisibleWithoutTheFocus) {
  WriteStore(Fixture);
  const auto browser = OpenBrowser();
  for (const QTreeWidget* list : {browser->lvCollections, browser->lvImages}) {
    const QPalette& palette = list->palette();
    // Many styles paint the selection of an unfocused list in a paler colour. Equal colours in
    // both groups keep the selected collection readable while the user works in the image list.
    EXPECT_EQ(palette.color(QPalette::Inactive, QPalette::Highlight),
              palette.color(QPalette::Active, QPalette::Highlight))
        << list->objectName().toStdString();
    EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
  }
}

TEST_F(FavoritesBrowserTest, WithoutAStoreFileTheListsAreEmptyAndNoFileIsMade) {
  // No store is written in this test, so the browser starts from a missing file. That counts as an
  // empty store, not as an error.
  const auto browser = OpenBrowser();
  EXPECT_EQ(browser->lvCollections->topLevelItemCount(), 0);
  EXPECT_EQ(browser->lvImages->topLevelItemCount(), 0);
  browser->close();
  EXPECT_FALSE(StoreExists());
}

// Every menu item, in order; "-" is a separator.
QStringList MenuItems(const QMenu& menu) {
  QStringList items;
  // The object name stands in front of the caption, so the comparison also catches an item that
  // has the right text but belongs to another action.
  for (const QAction* item : menu.actions())
    items.append(item->isSeparator() ? "-" : item->objectName() + " " + item->text());
  return items;
}

TEST_F(FavoritesBrowserTest, MenusHoldEveryCommand) {
  const auto browser = OpenBrowser();
  EXPECT_EQ(MenuItems(*browser->PopupMenu_Image),
            (QStringList{"RenameImage1 &Rename Image", "DeleteImage1 &Delete Image", "-",
                         "EvolveImage1 &Evolve Image", "SaveImage1 &Save Image", "-",
                         "ZoomImage1 &Zoom Image", "BixsGodMode1 Bix's &God Mode",
                         "ExportImage1 &Export Image…"}));
  EXPECT_EQ(MenuItems(*browser->PopupMenu_Collections),
            (QStringList{"Addcollection1 &Add collection", "DeleteCollection1 &Delete Collection",
                         "-", "RenameCollection1 &Rename Collection"}));
}

TEST_F(FavoritesBrowserTest, ARightClickOpensTheMenuOfWhatIsUnderThePointer) {
  WriteStore(Fixture);
  const auto browser = OpenBrowser();
  // A tree widget receives mouse and menu events through its viewport, so the lists are addressed
  // there, while the preview takes the event itself.
  const struct {
    QWidget* Target;
    QMenu* Menu;
  } places[] = {{browser->lvImages->viewport(), browser->PopupMenu_Image},
                {browser->Image, browser->PopupMenu_Image},
                {browser->lvCollections->viewport(), browser->PopupMenu_Collections}};
  for (const auto& place : places) {
    const QPoint point(10, 10);
    QContextMenuEvent event(QContextMenuEvent::Mouse, point, place.Target->mapToGlobal(point));
    QApplication::sendEvent(place.Target, &event);
    // The popup is looked up after sendEvent has returned, so the handler has to open its menu
    // without waiting for it. A menu run modally would hold up this loop and be gone again by now.
    QWidget* popup = QApplication::activePopupWidget();
    EXPECT_EQ(popup, place.Menu) << place.Target->objectName().toStdString();
    // An open popup would still be the active one in the next round and be mistaken for the menu
    // of the next place.
    if (popup) popup->close();
  }
}

TEST_F(FavoritesBrowserTest, AMalformedStoreIsReportedAndLeftAsItIsUntilAChangeKeepsItAside) {
  // The collection is opened but never closed, so the closing Genotypes tag does not match and the
  // reader has to reject the file.
  const std::string broken =
      "<?xml version=\"1.0\"?>\r\n<Genotypes>\r\n  <Collection Name=\"A\">\r\n</Genotypes>\r\n";
  const std::string readerError = WriteUnreadableStore(broken);
  ASSERT_FALSE(readerError.empty());

  TModalScript boxes;
  // The answers are used in order: OK for the report on opening, the name for the new collection,
  // and OK for the box that says where the old file went.
  boxes.Press(QMessageBox::Ok).Type("Fresh").Press(QMessageBox::Ok);
  auto browser = OpenBrowser();
  // Seen[0] is read next, so the test stops if no report came up.
  ASSERT_EQ(boxes.Seen.size(), 1);
  EXPECT_TRUE(boxes.Seen[0].startsWith(QString::fromStdString(readerError)))
      << boxes.Seen[0].toStdString();
  EXPECT_TRUE(
      boxes.Seen[0].contains("The file is kept: the first save moves it aside as "
                             "Images.xml.unreadable-<date>-<time>"))
      << boxes.Seen[0].toStdString();
  EXPECT_EQ(browser->lvCollections->topLevelItemCount(), 0);
  // Opening and reporting leave the file byte for byte as it was. Only the save further down moves
  // it aside.
  EXPECT_EQ(ReadStore(), broken);

  // The first change is saved, and the unreadable file is kept beside it.
  browser->Addcollection1->trigger();
  EXPECT_EQ(Captions(browser->lvCollections), QStringList{"Fresh"});
  EXPECT_EQ(Outline(), (TStoreOutline{{"Fresh", {}}}));
  // The three boxes are the report, the question for a name and the notice about the kept file.
  // The count is asserted because Seen[2] is read next.
  ASSERT_EQ(boxes.Seen.size(), 3);
  // section with a start of 1 returns everything after the first line break. A message of the form
  // "text\npath" gives "path".
  const QString keptAs = boxes.Seen[2].section('\n', 1);
  EXPECT_TRUE(keptAs.startsWith(QString::fromStdString(StorePath()) + ".unreadable-"))
      << keptAs.toStdString();
  // The kept copy is read in binary so that its \r\n line ends are compared as they were written.
  std::ifstream kept(keptAs.toStdString(), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), broken);
}

}  // namespace
