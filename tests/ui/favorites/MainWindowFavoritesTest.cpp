// The main window's way into the favourites: the "&Favorites" button with
// the modal browser, and the image menu's "&Add To Favorites".
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <fstream>

#include "fAddToFavorites.h"
#include "uFavoritesFixture.h"
#include "uGuiTestSupport.h"

namespace {

// Drives both ways into the favourites through real clicks on the main window. A modal dialog
// blocks the click or menu choice that opens it, so each test registers its answers first, and
// these run inside the dialog's own event loop. The expectations after the click see the state
// once the dialog has closed.
class MainWindowFavoritesTest : public FavoritesFixture {
 protected:
  // Right-clicks the view and chooses the item of its pop-up menu.
  void ChooseFromImageMenu(int view, QAction* item) const {
    // Comparing with PopupMenu_Image also fails on null, when no menu showed. A failed ASSERT only
    // leaves this helper; the calling test runs on.
    ASSERT_EQ(ChooseFromContextMenu(&Main->ImageView(view), item), Main->PopupMenu_Image);
  }
  // findChildren also finds hidden children, so a dialog that was closed but never deleted makes
  // this false.
  bool NoWindowLeft() const {
    return Main->findChildren<TfrmFavorites*>().isEmpty() &&
           Main->findChildren<TfrmAddToFavorites*>().isEmpty();
  }
};

TEST_F(MainWindowFavoritesTest,
       TheFavoritesButtonShowsTheBrowserModallyAndTheGridIsDrawnOnceItCloses) {
  // Clouds has Coords off and Perlin Noise on, the reverse of the main window's start, so clicking
  // it raises the question that Ok answers.
  WriteStore(StoreText(CollectionText("Mixed", {EntryText("Clouds", false, true, "-2")})));
  TModalScript boxes;
  boxes.Press(QMessageBox::Ok);
  bool shown = false;
  AnswerModal<TfrmFavorites>([&](TfrmFavorites& browser) {
    shown = true;
    EXPECT_TRUE(Main->FavoritesOpen);
    ClickItem(browser.lvImages, "Clouds");
    // The switch rebuilt the grid; nothing is drawn until the browser closes.
    for (const auto& view : Main->ImageViews) EXPECT_TRUE(view->Bitmap().Empty());
    browser.close();
  });

  QTest::mouseClick(Main->Button_Favorites, Qt::LeftButton);

  // Without this, a browser that never opened would skip the expectations inside the answer
  // unnoticed.
  EXPECT_TRUE(shown);
  EXPECT_EQ(boxes.Seen.size(), 1);
  EXPECT_FALSE(Main->FavoritesOpen);
  EXPECT_FALSE(Main->cbCoords->isChecked());
  EXPECT_TRUE(Main->cbPerlinNoise->isChecked());
  for (int i = 0; i < static_cast<int>(Main->ImageViews.size()); ++i)
    EXPECT_EQ(Main->ImageView(i).Bitmap(), Picture(*Genotypes()[i])) << "view " << i;
  EXPECT_TRUE(NoWindowLeft());
}

TEST_F(MainWindowFavoritesTest, AddToFavoritesStoresTheGenotypeOfTheImageUnderThePointer) {
  // Taken before the dialog runs, to compare with what the store holds afterwards; index 2 is the
  // third image.
  const std::string genes = GenesText(*Genotypes()[2]);
  AnswerModal<TfrmAddToFavorites>([](TfrmAddToFavorites& dialog) {
    QTest::keyClicks(dialog.cbo_Collection->lineEdit(), "Mine");
    QTest::keyClicks(dialog.Edit_Name, "Third");
    QTest::mouseClick(dialog.Button1, Qt::LeftButton);
  });

  ChooseFromImageMenu(2, Main->SaveGenotype1);

  EXPECT_EQ(Outline(), (TStoreOutline{{"Mine", {"Third"}}}));
  EXPECT_EQ(GenesOf("Mine", "Third"), genes);
  EXPECT_TRUE(NoWindowLeft());
}

TEST_F(MainWindowFavoritesTest, AnUnreadableStoreIsExplainedAndTheFavouriteIsAddedAllTheSame) {
  // Collection is never closed, so this is not well-formed XML.
  const std::string broken = "<Genotypes><Collection Name=\"A\"></Genotypes>";
  // The temporary stream closes at the end of this statement, so the text is on disk before any
  // window reads it.
  std::ofstream(StorePath(), std::ios::binary) << broken;
  const std::string genes = GenesText(*Genotypes()[1]);
  TModalScript boxes;
  boxes.Press(QMessageBox::Ok).Press(QMessageBox::Ok);
  bool shown = false;
  AnswerModal<TfrmAddToFavorites>([&](TfrmAddToFavorites& dialog) {
    shown = true;
    // One box comes before the dialog and the second only after it, hence the two Ok presses
    // above.
    EXPECT_EQ(boxes.Seen.size(), 1) << "the dialog opened before the explanation";
    QTest::keyClicks(dialog.cbo_Collection->lineEdit(), "Rescued");
    QTest::keyClicks(dialog.Edit_Name, "Second");
    QTest::keyClick(dialog.Edit_Name, Qt::Key_Return);
  });

  ChooseFromImageMenu(1, Main->SaveGenotype1);

  EXPECT_TRUE(shown);
  ASSERT_EQ(boxes.Seen.size(), 2);
  // The first box gives only the name's pattern, placeholders included; the second ends with the
  // real file name, checked below.
  EXPECT_TRUE(boxes.Seen[0].contains("Images.xml.unreadable-<date>-<time>"))
      << boxes.Seen[0].toStdString();
  EXPECT_EQ(Outline(), (TStoreOutline{{"Rescued", {"Second"}}}));
  EXPECT_EQ(GenesOf("Rescued", "Second"), genes);
  const QStringList kept = QDir::current().entryList({"Images.xml.unreadable-*"}, QDir::Files);
  ASSERT_EQ(kept.size(), 1);
  std::ifstream keptFile(kept[0].toStdString(), std::ios::binary);
  // Read in binary, as it was written, so the kept file must match the unreadable store byte for
  // byte.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(keptFile), {}), broken);
  EXPECT_TRUE(boxes.Seen[1].endsWith(kept[0])) << boxes.Seen[1].toStdString();
  EXPECT_TRUE(NoWindowLeft());
}

// A favourite that switches two boxes restarts twice; Back goes to the grid
// the browser opened on, with its options, past the grid nobody saw.
TEST_F(MainWindowFavoritesTest, BackAfterTheBrowserSwitchedTheInputsShowsTheGridBeforeIt) {
  // Coords off, Perlin Noise on and Use Color on: each differs from the main window's start.
  WriteStore(StoreText(CollectionText("Mixed", {EntryText("Sunset", false, true, "2", true)})));
  // One click puts a 1 on this view's badge, which Back must bring back along with the genes.
  QTest::mouseClick(&Main->ImageView(4), Qt::LeftButton);
  // Genes are compared rather than pointers, because a restart replaces the genotypes and may
  // reuse their addresses.
  std::vector<std::string> before;
  for (const TGenotype* genotype : Genotypes()) before.push_back(GenesText(*genotype));
  TModalScript boxes;
  boxes.Press(QMessageBox::Ok);
  AnswerModal<TfrmFavorites>([&](TfrmFavorites& browser) {
    ClickItem(browser.lvImages, "Sunset");
    browser.close();
  });
  QTest::mouseClick(Main->Button_Favorites, Qt::LeftButton);
  // These stop the test if the switch never happened, since the untouched grid would match the
  // state expected after Back.
  ASSERT_TRUE(Main->cbUseColor->isChecked());
  ASSERT_TRUE(Main->cbPerlinNoise->isChecked());
  ASSERT_TRUE(Main->Button_Back->isEnabled());

  QTest::mouseClick(Main->Button_Back, Qt::LeftButton);
  std::vector<std::string> after;
  for (const TGenotype* genotype : Genotypes()) after.push_back(GenesText(*genotype));
  EXPECT_EQ(after, before);
  EXPECT_EQ(Main->ImageView(4).Tag, 1);
  EXPECT_FALSE(Main->cbUseColor->isChecked());
  EXPECT_TRUE(Main->cbCoords->isChecked());
  EXPECT_FALSE(Main->cbPerlinNoise->isChecked());
  EXPECT_FALSE(Main->Button_Back->isEnabled()) << "the grid before the browser was the first";
}

}  // namespace
