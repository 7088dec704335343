// The add dialog, driven as a user would: the collection box, the name, OK,
// Cancel and Escape, the refusals, and the entry it leaves in Images.xml.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "fAddToFavorites.h"
#include "uFavoritesFixture.h"
#include "uGuiTestSupport.h"

namespace {

// Landscapes comes first, so it is the collection selected when LastCollectionName matches
// neither.
const std::string TwoCollections = StoreText(
    CollectionText("Landscapes", {EntryText("Hills", true, false)}) + CollectionText("Sky", {}));

// Tests pass Execute a callback that types and clicks in the open dialog, and afterwards compare
// the returned result and the store. The typing and clicking helpers send key and mouse events
// instead of setting values, so the dialog's own handling of edits is tested too.
class AddToFavoritesTest : public FavoritesFixture {
 protected:
  // Runs Execute for the first image's genotype; WhileOpen drives the dialog
  // once it shows (after any message before it) and must close it.
  bool Execute(const std::function<void(TfrmAddToFavorites&)>& whileOpen) {
    TfrmAddToFavorites dialog(*Main);
    bool ran = false;
    // Polling has to start before dialog.Execute, which does not return until the dialog closes.
    // The timer deletes itself after the answer, so a QPointer holds it.
    const QPointer<QTimer> poller = WhenModalShown([&](QWidget& modal) {
      // A message box shown first is declined, and polling goes on until this very dialog is up.
      if (&modal != &dialog) return false;
      ran = true;
      whileOpen(dialog);
      return true;
    });
    const bool stored = dialog.Execute(*Genotypes()[0], Main->RenderOptions());
    // Had the dialog never shown, the timer could still call a lambda that refers to this
    // function's locals.
    delete poller.data();
    EXPECT_TRUE(ran) << "the dialog did not open";
    return stored;
  }

  // The Backspace empties the field even when no text follows. Typed text asks for a new
  // collection, even if it equals an item's name; to use an existing one, select it in the list.
  static void TypeCollection(TfrmAddToFavorites& dialog, const QString& text) {
    QLineEdit* field = dialog.cbo_Collection->lineEdit();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
  }
  // Unlike TypeCollection, this adds to what the field already holds.
  static void TypeName(TfrmAddToFavorites& dialog, const QString& text) {
    QTest::keyClicks(dialog.Edit_Name, text);
  }
  static void PressOK(TfrmAddToFavorites& dialog) {
    QTest::mouseClick(dialog.Button1, Qt::LeftButton);
  }
  static QStringList Items(const QComboBox& box) {
    QStringList items;
    for (int i = 0; i < box.count(); ++i) items.append(box.itemText(i));
    return items;
  }
};

TEST_F(AddToFavoritesTest, LooksAsDesigned) {
  Execute([](TfrmAddToFavorites& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "Add To Favorites");
    EXPECT_EQ(dialog.size(), QSize(294, 127));
    // The two centres may differ by one pixel in one direction, which leaves room for rounding.
    const QPoint offCentre =
        dialog.frameGeometry().center() - dialog.screen()->availableGeometry().center();
    EXPECT_LE(offCentre.manhattanLength(), 1);
    EXPECT_TRUE(dialog.cbo_Collection->isEditable());
    EXPECT_EQ(dialog.Edit_Name->text(), "");
    EXPECT_EQ(dialog.Button1->text(), "&OK");
    EXPECT_TRUE(dialog.Button1->isDefault());
    EXPECT_EQ(dialog.Button_Cancel->text(), "&Cancel");
    dialog.reject();
  });
}

// A refused OK shows its message, keeps the dialog open and stores nothing.
struct TRefusalCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits or
  // underscores.
  const char* Label;
  bool WithStore;
  // Typed over the preselected collection; null leaves the box as it is.
  const char* TypedCollection;
  const char* Name;
  const char* Message;
};

class AddToFavoritesRefusal : public AddToFavoritesTest,
                              public ::testing::WithParamInterface<TRefusalCase> {};

TEST_P(AddToFavoritesRefusal, KeepsTheDialogOpenAndStoresNothing) {
  const TRefusalCase& row = GetParam();
  if (row.WithStore) WriteStore(TwoCollections);
  const std::string before = ReadStore();
  // Set so that the last check can show that a refusal leaves it alone; with a store it also
  // preselects Sky.
  LastCollectionName = "Sky";
  TModalScript boxes;
  boxes.Press(QMessageBox::Ok);

  const bool stored = Execute([&](TfrmAddToFavorites& dialog) {
    if (row.TypedCollection) TypeCollection(dialog, row.TypedCollection);
    TypeName(dialog, row.Name);
    PressOK(dialog);
    // The click returns only once the message box has been answered, so this sees the dialog after
    // the refusal.
    EXPECT_TRUE(dialog.isVisible()) << "the dialog closed after the refusal";
    QTest::mouseClick(dialog.Button_Cancel, Qt::LeftButton);
  });

  EXPECT_FALSE(stored);
  EXPECT_EQ(boxes.Seen, QStringList{row.Message});
  EXPECT_EQ(ReadStore(), before);
  // Without a store at the start, the refusal must not create one.
  EXPECT_EQ(StoreExists(), row.WithStore);
  EXPECT_EQ(LastCollectionName, "Sky");
}

// EmptyNameComesFirst starts without a store, so no collection is offered either, yet it expects
// only the name's message: the name is checked first. EmptyStoreNoCollection gives a name, and so
// reaches the collection's message.
INSTANTIATE_TEST_SUITE_P(
    Rows, AddToFavoritesRefusal,
    ::testing::Values(TRefusalCase{"EmptyName", true, nullptr, "",
                                   "You must specify a name for your genotype!"},
                      TRefusalCase{"EmptyNameComesFirst", false, "", "",
                                   "You must specify a name for your genotype!"},
                      TRefusalCase{"CollectionTextCleared", true, "", "Blue waves",
                                   "You must specify a name for your collection!"},
                      TRefusalCase{"EmptyStoreNoCollection", false, nullptr, "Blue waves",
                                   "You must specify a name for your collection!"}),
    [](const ::testing::TestParamInfo<TRefusalCase>& row) { return std::string(row.param.Label); });

// LastCollectionName picks the item of exactly that name; otherwise the
// first item is selected.
struct TPreselectCase {
  const char* LastName;
  int Index;
};

class AddToFavoritesPreselect : public AddToFavoritesTest,
                                public ::testing::WithParamInterface<TPreselectCase> {};

TEST_P(AddToFavoritesPreselect, SelectsTheCollectionOfExactlyThatName) {
  // 'Sky' is at 1 and 3, and the first one wins over both the later one and 'sky' at 0, which
  // differs in case. 'SKY' and 'Gone' match nothing exactly and fall back to 0.
  WriteStore(StoreText(CollectionText("sky", {}) + CollectionText("Sky", {}) +
                       CollectionText("Trees", {}) + CollectionText("Sky", {})));
  LastCollectionName = GetParam().LastName;
  Execute([&](TfrmAddToFavorites& dialog) {
    EXPECT_EQ(Items(*dialog.cbo_Collection), (QStringList{"sky", "Sky", "Trees", "Sky"}));
    EXPECT_EQ(dialog.cbo_Collection->currentIndex(), GetParam().Index);
    dialog.reject();
  });
}

INSTANTIATE_TEST_SUITE_P(Rows, AddToFavoritesPreselect,
                         ::testing::Values(TPreselectCase{"Sky", 1}, TPreselectCase{"Trees", 2},
                                           TPreselectCase{"SKY", 0}, TPreselectCase{"", 0},
                                           TPreselectCase{"Gone", 0}));

TEST_F(AddToFavoritesTest, WithAnEmptyStoreTheBoxIsEmpty) {
  Execute([](TfrmAddToFavorites& dialog) {
    EXPECT_EQ(dialog.cbo_Collection->count(), 0);
    EXPECT_EQ(dialog.cbo_Collection->currentText(), "");
    dialog.reject();
  });
  EXPECT_FALSE(StoreExists());
}

TEST_F(AddToFavoritesTest, StoresTheGenotypeInTheChosenCollectionWithTheMainWindowsInputs) {
  WriteStore(TwoCollections);
  // Coords off, Perlin Noise on: the entry records the inputs the image was
  // drawn with.
  Main->cbCoords->setChecked(false);
  Main->cbPerlinNoise->setChecked(true);
  const std::string genes = GenesText(*Genotypes()[0]);

  const bool stored = Execute([](TfrmAddToFavorites& dialog) {
    EXPECT_EQ(dialog.cbo_Collection->currentText(), "Landscapes");
    // Moves the selection instead of typing, which is why the entry lands in the existing Sky and
    // no third collection appears.
    QTest::keyClick(dialog.cbo_Collection, Qt::Key_Down);
    EXPECT_EQ(dialog.cbo_Collection->currentText(), "Sky");
    TypeName(dialog, "Blue waves");
    PressOK(dialog);
  });

  EXPECT_TRUE(stored);
  EXPECT_EQ(Outline(), (TStoreOutline{{"Landscapes", {"Hills"}}, {"Sky", {"Blue waves"}}}));
  // A separate store object reads the file again, so these checks see what was saved.
  TFavoritesStore store(StorePath());
  store.Open();
  const std::vector<TFavoriteEntry> entries = store.Entries(store.FindCollection("Sky"));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_FALSE(entries[0].Coords);
  EXPECT_TRUE(entries[0].PerlinNoise);
  EXPECT_EQ(GenesOf("Sky", "Blue waves"), genes);
  EXPECT_EQ(LastCollectionName, "Sky");
}

TEST_F(AddToFavoritesTest, ATypedNameMakesANewCollectionEvenWhenOneOfThatNameExists) {
  WriteStore(TwoCollections);
  Execute([](TfrmAddToFavorites& dialog) {
    TypeCollection(dialog, "Landscapes");
    TypeName(dialog, "Dunes");
    PressOK(dialog);
  });
  // The old Landscapes keeps Hills alone; the new one of the same name is appended at the end.
  EXPECT_EQ(Outline(),
            (TStoreOutline{{"Landscapes", {"Hills"}}, {"Sky", {}}, {"Landscapes", {"Dunes"}}}));
  EXPECT_EQ(LastCollectionName, "Landscapes");
}

TEST_F(AddToFavoritesTest, TheNextDialogPreselectsTheNewCollection) {
  Execute([](TfrmAddToFavorites& dialog) {
    TypeCollection(dialog, "Night");
    TypeName(dialog, "Moon");
    // Enter in the name field acts as OK, the default button.
    QTest::keyClick(dialog.Edit_Name, Qt::Key_Return);
  });
  EXPECT_EQ(Outline(), (TStoreOutline{{"Night", {"Moon"}}}));

  // Day is put first so that Night, at index 1, can only be selected through the remembered name,
  // not as the fallback.
  WriteStore(StoreText(CollectionText("Day", {}) +
                       CollectionText("Night", {EntryText("Moon", true, false)})));
  Execute([](TfrmAddToFavorites& dialog) {
    EXPECT_EQ(dialog.cbo_Collection->currentText(), "Night");
    dialog.reject();
  });
}

TEST_F(AddToFavoritesTest, EscapeCancelsFromEveryField) {
  WriteStore(TwoCollections);
  const std::string before = ReadStore();
  for (const bool inCollectionBox : {false, true}) {
    const bool stored = Execute([inCollectionBox](TfrmAddToFavorites& dialog) {
      // Gives the dialog something it could store, so that an Escape taken as OK would show in the
      // file.
      TypeName(dialog, "Never");
      QWidget* field = inCollectionBox ? static_cast<QWidget*>(dialog.cbo_Collection->lineEdit())
                                       : dialog.Edit_Name;
      field->setFocus();
      QTest::keyClick(field, Qt::Key_Escape);
      EXPECT_FALSE(dialog.isVisible());
      // Closes the dialog should Escape not have done it.
      dialog.reject();
    });
    EXPECT_FALSE(stored) << (inCollectionBox ? "collection box" : "name field");
  }
  EXPECT_EQ(ReadStore(), before);
}

TEST_F(AddToFavoritesTest, AFailedSaveKeepsTheDialogOpenAndTheNextTryStoresTheEntryOnce) {
  WriteStore(TwoCollections);
  TModalScript boxes;
  boxes.Press(QMessageBox::Ok);
  const bool stored = Execute([this](TfrmAddToFavorites& dialog) {
    TypeCollection(dialog, "Night");
    TypeName(dialog, "Moon");
    // A folder in the file's place cannot be replaced by a file.
    std::filesystem::remove(StorePath());
    std::filesystem::create_directory(StorePath());
    PressOK(dialog);
    EXPECT_TRUE(dialog.isVisible());
    // The folder is empty, so remove can delete it, and the second OK finds the path free to
    // write.
    std::filesystem::remove(StorePath());
    PressOK(dialog);
  });
  EXPECT_TRUE(stored);
  ASSERT_EQ(boxes.Seen.size(), 1);
  EXPECT_TRUE(boxes.Seen[0].contains("Images.xml")) << boxes.Seen[0].toStdString();
  // The file itself was deleted, so Landscapes and Sky come from what the dialog had read before.
  // Night appears once, with one Moon: the failed try left nothing behind that the second would
  // double.
  EXPECT_EQ(Outline(),
            (TStoreOutline{{"Landscapes", {"Hills"}}, {"Sky", {}}, {"Night", {"Moon"}}}));
}

TEST_F(AddToFavoritesTest, RemembersUseColor) {
  WriteStore(TwoCollections);
  Main->cbUseColor->setChecked(true);
  const std::string genes = GenesText(*Genotypes()[0]);
  Execute([](TfrmAddToFavorites& dialog) {
    TypeName(dialog, "Sunset");
    PressOK(dialog);
  });
  TFavoritesStore store(StorePath());
  store.Open();
  // No collection is typed or chosen, so the entry goes to the preselected Landscapes, after
  // Hills: entries[0] is Hills, entries[1] is Sunset.
  const std::vector<TFavoriteEntry> entries = store.Entries(store.FindCollection("Landscapes"));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_FALSE(entries[0].UseColor) << "Hills was stored grey";
  EXPECT_TRUE(entries[1].UseColor);
  EXPECT_TRUE(entries[1].Coords);
  EXPECT_EQ(GenesOf("Landscapes", "Sunset"), genes);
}

// The dialog explains what becomes of a file it cannot read and opens all
// the same: cancelled, it leaves the file alone; the favourite stored is the
// first save, which keeps the file under another name.
TEST_F(AddToFavoritesTest, AnUnreadableStoreIsExplainedAndTheFavouriteStartsANewStore) {
  // Genotypes is closed while Collection is still open, so this is not well-formed XML.
  const std::string broken =
      "<?xml version=\"1.0\"?><Genotypes><Collection Name=\"A\"></Genotypes>";
  const std::string readerError = WriteUnreadableStore(broken);
  // startsWith is true for an empty prefix, so an empty error would let the check of the warning
  // below pass for nothing.
  ASSERT_FALSE(readerError.empty());
  TModalScript boxes;
  // One answer for the first opening, two for the second: the warning again and the message naming
  // the kept file.
  boxes.Press(QMessageBox::Ok).Press(QMessageBox::Ok).Press(QMessageBox::Ok);

  EXPECT_FALSE(Execute([](TfrmAddToFavorites& dialog) {
    EXPECT_EQ(dialog.cbo_Collection->count(), 0);
    QTest::mouseClick(dialog.Button_Cancel, Qt::LeftButton);
  }));
  ASSERT_EQ(boxes.Seen.size(), 1);
  const QString warning = boxes.Seen[0];
  EXPECT_TRUE(warning.startsWith(QString::fromStdString(readerError))) << warning.toStdString();
  EXPECT_TRUE(
      warning.contains("The file is kept: the first save moves it aside as "
                       "Images.xml.unreadable-<date>-<time> and starts a new store."))
      << warning.toStdString();
  EXPECT_EQ(ReadStore(), broken);
  EXPECT_EQ(QDir::current().entryList(QDir::Files), QStringList{"Images.xml"});

  EXPECT_TRUE(Execute([](TfrmAddToFavorites& dialog) {
    TypeCollection(dialog, "Night");
    TypeName(dialog, "Moon");
    QTest::keyClick(dialog.Edit_Name, Qt::Key_Return);
  }));
  // The script records both runs, so the count includes the warning of the first.
  ASSERT_EQ(boxes.Seen.size(), 3);
  EXPECT_EQ(boxes.Seen[1], warning);
  EXPECT_EQ(Outline(), (TStoreOutline{{"Night", {"Moon"}}}));
  // Sections count from 0, so this takes all that follows the first line break: the path of the
  // kept file.
  const QString keptAs = boxes.Seen[2].section('\n', 1);
  EXPECT_TRUE(keptAs.startsWith(QString::fromStdString(StorePath()) + ".unreadable-"))
      << boxes.Seen[2].toStdString();
  // Read in binary so that the bytes are compared exactly as they stand in the file.
  std::ifstream kept(keptAs.toStdString(), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), broken);
}

}  // namespace
