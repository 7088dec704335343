// The favourites windows reach the window that opens them only through
// TFavoritesHost: a fake host records what the browser asks of it, and the
// add dialog stores the options it is given, with no main window involved.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <vector>

#include "fAddToFavorites.h"
#include "uFavoritesFixture.h"

namespace {

// Draws with the real main window's population and noise, but keeps the
// inputs it is asked to switch to, and counts the redraws, to itself.
class TFakeHost : public TFavoritesHost {
 public:
  explicit TFakeHost(TfrmVisaro& main) : FMain(main) {}

  QWidget& HostWindow() override { return FWindow; }
  TNEATPopulation& Population() override { return FMain.Population(); }
  const TNoise& Noise() const override { return FMain.Noise(); }
  const TRenderOptions& RenderOptions() const override { return FOptions; }
  void SwitchInputs(const TRenderOptions& options) override {
    Switched.push_back(options);
    FOptions = options;
  }
  void RedrawAllImages() override { ++Redraws; }
  void SaveImage(const TPixelBuffer&, const std::string&) override {}

  std::vector<TRenderOptions> Switched;
  int Redraws = 0;

 private:
  TfrmVisaro& FMain;
  QWidget FWindow;
  TRenderOptions FOptions;
};

const std::string Store = StoreText(CollectionText(
    "Mixed", {EntryText("Rings", true, false, "2.5"), EntryText("Sunset", true, true, "2", true)}));

class FavoritesHostTest : public FavoritesFixture {};

TEST_F(FavoritesHostTest, TheBrowserSwitchesInputsAndEvolvesThroughItsHost) {
  WriteStore(Store);
  TFakeHost host(*Main);
  TModalScript boxes;
  boxes.Press(QMessageBox::Ok);
  TfrmFavorites browser(host);
  browser.show();

  ClickItem(browser.lvImages, "Sunset");
  ASSERT_EQ(host.Switched.size(), 1u);
  EXPECT_TRUE(host.Switched[0].UseColor);
  EXPECT_TRUE(host.Switched[0].Coords);
  EXPECT_TRUE(host.Switched[0].PerlinNoise);
  EXPECT_FALSE(Main->cbUseColor->isChecked()) << "the browser went past its host";
  EXPECT_FALSE(Main->cbPerlinNoise->isChecked()) << "the browser went past its host";

  QTest::mouseClick(browser.Button_EvolveImage, Qt::LeftButton);
  EXPECT_EQ(host.Redraws, 1);
  EXPECT_EQ(GenesText(*(*host.Population().Genotypes)[0]), GenesOf("Mixed", "Sunset"));
}

TEST_F(FavoritesHostTest, TheAddDialogStoresTheOptionsItIsGiven) {
  QWidget owner;
  TfrmAddToFavorites dialog(owner);
  TRenderOptions options;
  options.UseColor = true;
  options.Coords = false;
  options.PerlinNoise = true;
  QTimer::singleShot(0, &dialog, [&dialog] {
    QTest::keyClicks(dialog.cbo_Collection->lineEdit(), "Given");
    QTest::keyClicks(dialog.Edit_Name, "Options");
    QTest::mouseClick(dialog.Button1, Qt::LeftButton);
  });
  ASSERT_TRUE(dialog.Execute(*Genotypes()[0], options));

  const std::string store = ReadStore();
  EXPECT_NE(store.find("<Coords>False</Coords>"), std::string::npos) << store;
  EXPECT_NE(store.find("<PerlinNoise>True</PerlinNoise>"), std::string::npos) << store;
  EXPECT_NE(store.find("<UseColor>True</UseColor>"), std::string::npos) << store;
}

}  // namespace
