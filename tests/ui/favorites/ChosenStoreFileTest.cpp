// The favourites windows on the file the program chose at start-up (the
// data folder, or the --favorites file) instead of Images.xml in the
// current folder.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <fstream>
#include <sstream>

#include "fAddToFavorites.h"
#include "uFavoritesFixture.h"
#include "uFavoritesStore.h"
#include "uGuiTestSupport.h"

namespace {

// Points the favourites windows at Chosen.xml in a temporary folder, then checks reading through
// the browser and writing through the add dialog. The fixture's own store in the current folder is
// the control: one test fills it with a collection that must not show, the other requires that it
// is never created. SetUp redirects the store after the base fixture is ready, and TearDown
// replaces that path before the base cleans up, so no later test inherits a path into a deleted
// folder.
class ChosenStoreFileTest : public FavoritesFixture {
 protected:
  void SetUp() override {
    FavoritesFixture::SetUp();
    UseFavoritesStore(ChosenFile());
  }
  void TearDown() override {
    UseFavoritesStore("");
    FavoritesFixture::TearDown();
  }

  std::string ChosenFile() const { return FDataFolder.filePath("Chosen.xml").toStdString(); }
  std::string ReadChosenFile() const {
    // Binary mode keeps the line ends as they are. A missing file yields an empty string, so the
    // searches below fail with a message instead of crashing.
    std::ifstream file(ChosenFile(), std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }

 private:
  QTemporaryDir FDataFolder;
};

TEST_F(ChosenStoreFileTest, TheBrowserShowsTheChosenFileNotTheOneInTheCurrentFolder) {
  WriteStore(StoreText(CollectionText("Here", {})));
  {
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // browser opens the file.
    std::ofstream(ChosenFile(), std::ios::binary)
        << StoreText(CollectionText("Chosen", {EntryText("Clouds", true, false)}));
  }
  const auto browser = OpenBrowser();
  EXPECT_EQ(Captions(browser->lvCollections), QStringList{"Chosen"});
  ClickItem(browser->lvCollections, "Chosen");
  EXPECT_EQ(Captions(browser->lvImages), QStringList{"Clouds"});
}

TEST_F(ChosenStoreFileTest, TheAddDialogStoresIntoTheChosenFileAndLeavesTheCurrentFolderAlone) {
  TfrmAddToFavorites dialog(*Main);
  // The answer is arranged first because Execute blocks until the dialog is closed.
  AnswerModal<TfrmAddToFavorites>([](TfrmAddToFavorites& shown) {
    QTest::keyClicks(shown.cbo_Collection->lineEdit(), "Mine");
    QTest::keyClicks(shown.Edit_Name, "First");
    QTest::mouseClick(shown.Button1, Qt::LeftButton);
  });
  EXPECT_TRUE(dialog.Execute(*Genotypes()[0], Main->RenderOptions()));
  EXPECT_FALSE(StoreExists());
  const std::string text = ReadChosenFile();
  EXPECT_NE(text.find("<Collection Name=\"Mine\">"), std::string::npos) << text;
  EXPECT_NE(text.find("<Name>First</Name>"), std::string::npos) << text;
}

}  // namespace
