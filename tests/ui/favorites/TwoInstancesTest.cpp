// Two instances of the program on one favourites file: the favourites
// browser of one, or its add dialog, is open while the other one stores a
// favourite. Every change is made to the file as it is then, the browser
// shows the store again, and no favourite is lost.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <chrono>
#include <functional>

#include "fAddToFavorites.h"
#include "uFavoritesFixture.h"
#include "uGuiTestSupport.h"

namespace {

using namespace std::chrono_literals;

const std::string Fixture =
    StoreText(CollectionText("apples", {EntryText("Red", true, false),
                                        EntryText("Green", true, false, "-1.5")}) +
              CollectionText("trees", {EntryText("Oak", true, false)}));

class TwoInstancesTest : public FavoritesFixture {
 protected:
  void SetUp() override {
    FavoritesFixture::SetUp();
    WriteStore(Fixture);
  }

  // Runs the add dialog for the first image's genotype; WhileOpen drives it
  // once it shows and must close it. Returns whether the entry was stored.
  bool AddToFavorites(const std::function<void(TfrmAddToFavorites&)>& whileOpen) {
    TfrmAddToFavorites dialog(*Main);
    bool ran = false;
    const QPointer<QTimer> poller = WhenModalShown([&](QWidget& modal) {
      if (&modal != &dialog) return false;
      ran = true;
      whileOpen(dialog);
      return true;
    });
    const bool stored = dialog.Execute(*Genotypes()[0], Main->RenderOptions());
    delete poller.data();
    EXPECT_TRUE(ran) << "the dialog did not open";
    return stored;
  }

  // The other instance stores a favourite Name in Collection, as its add
  // dialog does.
  void OtherInstanceAdds(const std::string& collection, const std::string& name) const {
    TFavoritesStore other(StorePath());
    other.Open();
    other.Update([&] {
      other.AddEntry(other.FindCollection(collection), name, *Genotypes()[1], true, false);
    });
  }
};

// What the user saw: A's browser is open, B adds "FromB2", A renames an
// entry, and the file no longer held "FromB2".
TEST_F(TwoInstancesTest, ARenameInTheBrowserKeepsWhatTheOtherInstanceAdded) {
  auto browser = OpenBrowser();
  ClickItem(browser->lvImages, "Red");
  OtherInstanceAdds("apples", "FromB2");

  TModalScript boxes;
  boxes.Type("Crimson");
  browser->RenameImage1->trigger();

  EXPECT_EQ(boxes.Seen, QStringList{"New name|New name|Red"});
  EXPECT_EQ(Outline(),
            (TStoreOutline{{"apples", {"Crimson", "Green", "FromB2"}}, {"trees", {"Oak"}}}));
  // The browser shows the store as it is now, the renamed entry selected.
  EXPECT_EQ(Captions(browser->lvImages), (QStringList{"Crimson", "Green", "FromB2"}));
  EXPECT_EQ(SelectedCaption(browser->lvCollections), "apples");
  EXPECT_EQ(SelectedCaption(browser->lvImages), "Crimson");

  // The new favourite is a favourite like any other: it moves by drag and
  // drop, here by the handler the drop runs.
  ClickItem(browser->lvImages, "FromB2");
  const QRect trees =
      browser->lvCollections->visualItemRect(ItemCaptioned(browser->lvCollections, "trees"));
  browser->lvCollectionsDragDrop(trees.center());
  EXPECT_EQ(Outline(),
            (TStoreOutline{{"apples", {"Crimson", "Green"}}, {"trees", {"Oak", "FromB2"}}}));
  EXPECT_EQ(Captions(browser->lvImages), (QStringList{"Crimson", "Green"}));
}

// Every command of the browser starts from the file: a collection the other
// instance added shows up after the next change, whatever it is.
TEST_F(TwoInstancesTest, EveryChangeInTheBrowserShowsWhatTheOtherInstanceStored) {
  auto browser = OpenBrowser();
  TModalScript boxes;
  boxes.Type("pears").Press(QMessageBox::Yes);
  OtherInstanceAdds("trees", "Elm");
  browser->Addcollection1->trigger();
  EXPECT_EQ(Captions(browser->lvCollections), (QStringList{"apples", "pears", "trees"}));
  EXPECT_EQ(SelectedCaption(browser->lvCollections), "pears");

  OtherInstanceAdds("apples", "Pippin");
  ClickItem(browser->lvCollections, "trees");
  EXPECT_EQ(Captions(browser->lvImages), (QStringList{"Oak", "Elm"}));
  ClickItem(browser->lvImages, "Oak");
  browser->DeleteImage1->trigger();
  EXPECT_EQ(Captions(browser->lvImages), QStringList{"Elm"});
  EXPECT_EQ(
      Outline(),
      (TStoreOutline{{"apples", {"Red", "Green", "Pippin"}}, {"trees", {"Elm"}}, {"pears", {}}}));
}

// The other instance removed the entry the browser shows: the command is
// refused with a message that says so, and the browser shows the store as
// it is now.
TEST_F(TwoInstancesTest, AnEntryTheOtherInstanceRemovedIsNotChangedAndTheBrowserShowsItGone) {
  auto browser = OpenBrowser();
  ClickItem(browser->lvImages, "Green");
  {
    TFavoritesStore other(StorePath());
    other.Open();
    other.Update([&] { other.Delete(other.FindEntry(other.FindCollection("apples"), "Green")); });
  }
  const std::string written = ReadStore();

  TModalScript boxes;
  boxes.Type("Lime").Press(QMessageBox::Ok);
  browser->RenameImage1->trigger();

  ASSERT_EQ(boxes.Seen.size(), 2);
  EXPECT_TRUE(
      boxes.Seen[1].contains("The favourite 'Green' of the collection 'apples' is no "
                             "longer in the favourites as they were shown"))
      << boxes.Seen[1].toStdString();
  EXPECT_EQ(ReadStore(), written);
  EXPECT_EQ(Captions(browser->lvImages), QStringList{"Red"});
  EXPECT_EQ(SelectedCaption(browser->lvCollections), "apples");
}

// Another program holds the file locked: the change is refused once the
// wait is over, with a message, and the browser and the file stay as they
// were.
TEST_F(TwoInstancesTest, AFileAnotherProgramHoldsLockedRefusesTheChange) {
  auto browser = OpenBrowser();
  browser->Document.LockWait = 0ms;
  const int held = open(StorePath().c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  const std::string before = ReadStore();

  TModalScript boxes;
  boxes.Type("Crimson").Press(QMessageBox::Ok);
  ClickItem(browser->lvImages, "Red");
  browser->RenameImage1->trigger();
  close(held);

  ASSERT_EQ(boxes.Seen.size(), 2);
  EXPECT_TRUE(boxes.Seen[1].contains("another program holds it locked"))
      << boxes.Seen[1].toStdString();
  EXPECT_EQ(ReadStore(), before);
  EXPECT_EQ(Captions(browser->lvImages), (QStringList{"Red", "Green"}));
}

// Add To Favorites: the dialog opened on the store as it was; the other
// instance stored a favourite before OK was pressed.
TEST_F(TwoInstancesTest, AddToFavoritesAddsToTheFileAsTheOtherInstanceLeftIt) {
  EXPECT_TRUE(AddToFavorites([&](TfrmAddToFavorites& dialog) {
    EXPECT_EQ(dialog.cbo_Collection->currentText(), "apples");
    OtherInstanceAdds("apples", "FromB2");
    QTest::keyClicks(dialog.Edit_Name, "FromA");
    QTest::mouseClick(dialog.Button1, Qt::LeftButton);
  }));
  EXPECT_EQ(Outline(),
            (TStoreOutline{{"apples", {"Red", "Green", "FromB2", "FromA"}}, {"trees", {"Oak"}}}));
}

// The collection chosen in the dialog was removed by the other instance
// before OK: the dialog says so and stays open, its collections as they are
// now and the name kept, and OK again makes a new collection of that name.
TEST_F(TwoInstancesTest, AddToFavoritesIntoACollectionTheOtherInstanceRemovedAsksAgain) {
  TModalScript boxes;
  boxes.Press(QMessageBox::Ok);
  EXPECT_TRUE(AddToFavorites([&](TfrmAddToFavorites& dialog) {
    EXPECT_EQ(dialog.cbo_Collection->currentText(), "apples");
    {
      TFavoritesStore other(StorePath());
      other.Open();
      other.Update([&] { other.Delete(other.FindCollection("apples")); });
    }
    QTest::keyClicks(dialog.Edit_Name, "FromA");
    QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.cbo_Collection->count(), 1);
    EXPECT_EQ(dialog.cbo_Collection->currentText(), "apples");
    QTest::mouseClick(dialog.Button1, Qt::LeftButton);
  }));
  ASSERT_EQ(boxes.Seen.size(), 1);
  EXPECT_TRUE(boxes.Seen[0].startsWith("The collection 'apples' is no longer in the favourites"))
      << boxes.Seen[0].toStdString();
  EXPECT_EQ(Outline(), (TStoreOutline{{"trees", {"Oak"}}, {"apples", {"FromA"}}}));
}

}  // namespace
