// Previewing a favourite and putting it back into the population: the
// question before the main window's inputs are switched, the restart without
// drawing, "&Evolve Image", the redraw on closing, entries that cannot be
// read, and the preview's own commands.
#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>

#include "fZoomImage.h"
#include "uCarriedGenes.h"
#include "uFavoritesFixture.h"
#include "uImageView.h"
#include "uPatternRenderer.h"

namespace {

// Clicks entries in the browser and checks what that does to the preview and to the main window's
// inputs, population and grid. An entry with matching inputs is simply previewed. Other inputs
// bring this question: OK switches them, restarts the population undrawn and sets InputsChanged
// until closing or evolving draws the grid, while Cancel returns to the entry previewed before.
// Answers are scripted before the click that needs them, and Seen tells which boxes came. Pictures
// are compared by pixels, and genotypes by address or by genes, depending on whether a restart is
// ruled out or expected.
const char* const SwitchWarning =
    "This means you will lose the generation of images you're currently viewing. \r\n\r\n"
    "Are you sure you want to do this?";

// An entry naming a transfer function nobody registered.
std::string BrokenEntryText(const std::string& name, bool coords, bool perlinNoise) {
  std::string text = EntryText(name, coords, perlinNoise);
  // The 8 is the length of "Gaussian". If EntryText stopped writing that name, find would give
  // npos and replace would throw, so the entry cannot quietly turn into a readable one.
  text.replace(text.find("Gaussian"), 8, "Nonsense");
  return text;
}

// The main window starts in grey with Coords on and Perlin Noise off, the
// inputs of Rings and Hills. Sunset was stored in colour.
const std::string Fixture = StoreText(CollectionText(
    "Mixed",
    {EntryText("Rings", true, false, "2.5"), EntryText("Clouds", false, true, "-2"),
     EntryText("Marble", true, true, "1.25"), EntryText("Hills", true, false, "-0.75"),
     BrokenEntryText("Broken", false, true), EntryText("Sunset", true, false, "2", true)}));

// Sunset's options: the main window's, with Use Color on.
TRenderOptions ColourOptions() {
  // The values are written out instead of being read from the main window, so they still describe
  // Sunset after the main window has gone back to grey.
  TRenderOptions options;
  options.UseColor = true;
  options.Coords = true;
  options.PerlinNoise = false;
  return options;
}

TPixelBuffer Drawn(const TGenotype& genotype, QSize size, const TNoise& noise,
                   const TRenderOptions& options) {
  TPixelBuffer picture(size.width(), size.height());
  // Preparing and drawing happen on a copy, so the genotype under test is left as it was.
  const std::unique_ptr<TGenotype> copy = genotype.Clone();
  // The phenotype is built from the genes, and the clone needs its own before it can be drawn.
  copy->PreparePhenotype();
  RenderGenotype(*copy, picture, 1, noise, options);
  return picture;
}

// Some pixel is not a grey.
bool HasColour(const TPixelBuffer& picture) {
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x) {
      const std::uint32_t pixel = picture.Pixel(x, y);
      // Red, green and blue are the three low bytes, and the top byte is ignored. 0x808080 is a
      // grey; in 0x808180 green is 0x81 against 0x80, so that pixel counts as colour.
      const std::uint32_t red = (pixel >> 16) & 0xFF, green = (pixel >> 8) & 0xFF,
                          blue = pixel & 0xFF;
      if (red != green || green != blue) return true;
    }
  return false;
}

class FavoritesPreviewTest : public FavoritesFixture {
 protected:
  void SetUp() override {
    FavoritesFixture::SetUp();
    WriteStore(Fixture);
  }

  // The addresses, in order. Equal lists before and after mean that the genotypes themselves were
  // kept, even if genes were copied into one of them.
  std::vector<TGenotype*> Population() const { return Genotypes().Items(); }
  // The genes of the main window's genotypes: a restart may well make its
  // genotypes at the addresses of those it freed, never with their genes.
  std::vector<std::string> PopulationGenes() const {
    std::vector<std::string> genes;
    for (const TGenotype* genotype : Genotypes()) genes.push_back(GenesText(*genotype));
    return genes;
  }
  bool MainInputs(bool coords, bool perlinNoise) const {
    // Both check boxes have to match. Use Color is not covered and is checked separately where it
    // matters.
    return Main->cbCoords->isChecked() == coords && Main->cbPerlinNoise->isChecked() == perlinNoise;
  }
  // Every view shows its genotype as the options draw it now.
  bool MainShowsItsPopulation() const {
    // View i belongs to genotype i, so a picture drawn into the wrong view fails as well as an
    // outdated one.
    for (int i = 0; i < static_cast<int>(Main->ImageViews.size()); ++i)
      if (Main->ImageView(i).Bitmap() != Picture(*Genotypes()[i])) return false;
    return true;
  }
  // The grid's views were rebuilt and nothing has been drawn into them.
  bool MainIsUndrawn() const {
    for (const TPixelBuffer& picture : MainPictures())
      if (!picture.Empty()) return false;
    // With no views the loop finds nothing to object to, so an empty grid is ruled out here.
    return !Main->ImageViews.empty();
  }
  static bool ShowsPreview(TfrmFavorites& browser, const TPixelBuffer& picture) {
    return browser.Image->Bitmap() == picture;
  }
};

TEST_F(FavoritesPreviewTest, AnEntryWithTheMainWindowsInputsIsPreviewedWithoutAQuestion) {
  // Nothing is scripted, since Rings has the inputs the main window starts with and no box may
  // open.
  TModalScript boxes;
  const std::vector<TGenotype*> population = Population();
  const std::vector<TPixelBuffer> pictures = MainPictures();
  const auto browser = OpenBrowser();

  ClickItem(browser->lvImages, "Rings");

  EXPECT_EQ(boxes.Seen, QStringList());
  EXPECT_EQ(GenesText(*browser->PreviewGenotype), GenesOf("Mixed", "Rings"));
  EXPECT_TRUE(ShowsPreview(*browser, Picture(*browser->PreviewGenotype)));
  EXPECT_FALSE(browser->InputsChanged);
  // The same addresses and the same pictures: a preview without a switch leaves the main window
  // alone.
  EXPECT_EQ(Population(), population);
  EXPECT_EQ(MainPictures(), pictures);
}

TEST_F(FavoritesPreviewTest, OtherInputsAskOnceRestartWithoutDrawingAndClosingRedraws) {
  TModalScript boxes;
  boxes.Press(QMessageBox::Ok);
  // Genes and pictures are taken before the click, as the restart replaces both.
  const std::vector<std::string> genes = PopulationGenes();
  const std::vector<TPixelBuffer> pictures = MainPictures();
  const auto browser = OpenBrowser();

  ClickItem(browser->lvImages, "Clouds");
  EXPECT_EQ(boxes.Seen, QStringList{SwitchWarning});
  // The inputs of Clouds: Coords off and Perlin Noise on, the reverse of what the main window
  // starts with.
  EXPECT_TRUE(MainInputs(false, true));
  EXPECT_TRUE(browser->InputsChanged);
  EXPECT_NE(PopulationGenes(), genes) << "the population was not restarted";
  // The number of input nodes follows the switched inputs: 5 for Clouds, where the grey,
  // Coords-only inputs of Hills give 4.
  EXPECT_EQ(Main->Population().InputNodeCount, 5);
  EXPECT_TRUE(MainIsUndrawn()) << "the restarted population was drawn";
  EXPECT_EQ(GenesText(*browser->PreviewGenotype), GenesOf("Mixed", "Clouds"));
  EXPECT_TRUE(ShowsPreview(*browser, Picture(*browser->PreviewGenotype)));

  ClickItem(browser->lvImages, "Marble");
  // Marble needs yet another switch. The generation was already given up with the first OK, so the
  // browser switches again without a question, and only one answer is scripted.
  EXPECT_EQ(boxes.Seen.size(), 1) << "asked again";
  EXPECT_TRUE(MainInputs(true, true));
  EXPECT_EQ(GenesText(*browser->PreviewGenotype), GenesOf("Mixed", "Marble"));
  EXPECT_TRUE(MainIsUndrawn());

  browser->close();
  // Closing draws the grid once and clears the flag, so the restart is no longer pending.
  EXPECT_FALSE(browser->InputsChanged);
  EXPECT_TRUE(MainShowsItsPopulation());
  EXPECT_NE(MainPictures(), pictures);
}

// Cancel leaves the main window and the preview as they were, and the list
// shows the previewed entry selected again, whether the other entry was
// clicked or reached with the arrow keys.
TEST_F(FavoritesPreviewTest, CancelAtTheQuestionChangesNothingAndSelectsThePreviewedEntryAgain) {
  TModalScript boxes;
  // One answer more than the questions expected. A needless third question would be answered as
  // well, but it would show in Seen.
  boxes.Press(QMessageBox::Cancel).Press(QMessageBox::Cancel).Press(QMessageBox::Cancel);
  const std::vector<TGenotype*> population = Population();
  const auto browser = OpenBrowser();
  ClickItem(browser->lvImages, "Rings");
  const TPixelBuffer preview = browser->Image->Bitmap();

  ClickItem(browser->lvImages, "Clouds");
  // Pending events are run before the selection is read, so that work put off until after the
  // click is done by then.
  QCoreApplication::processEvents();
  EXPECT_EQ(boxes.Seen, QStringList{SwitchWarning});
  EXPECT_TRUE(MainInputs(true, false));
  EXPECT_FALSE(browser->InputsChanged);
  EXPECT_EQ(Population(), population);
  EXPECT_EQ(SelectedCaption(browser->lvImages), "Rings");
  // Qt keeps the current item apart from the selected one, and the arrow keys start from the
  // current. Both have to be back on Rings.
  EXPECT_EQ(browser->lvImages->currentItem()->text(0), "Rings");
  EXPECT_EQ(browser->Image->Bitmap(), preview);
  EXPECT_EQ(GenesText(*browser->PreviewGenotype), GenesOf("Mixed", "Rings"));

  // The arrow goes from the previewed entry, and the question comes again.
  browser->lvImages->setFocus();
  // Down from Rings in row 0 reaches Clouds in row 1, whose inputs differ, so the keyboard leads
  // to the same question as the mouse.
  QTest::keyClick(browser->lvImages, Qt::Key_Down);
  QCoreApplication::processEvents();
  EXPECT_EQ(boxes.Seen, (QStringList{SwitchWarning, SwitchWarning}));
  EXPECT_EQ(SelectedCaption(browser->lvImages), "Rings");
  EXPECT_EQ(browser->lvImages->currentItem()->text(0), "Rings");

  // Evolve takes the entry the list and the preview show.
  QTest::mouseClick(browser->Button_EvolveImage, Qt::LeftButton);
  EXPECT_EQ(boxes.Seen.size(), 2);
  // The addresses are unchanged while the genes of the first genotype are now those of Rings:
  // evolving fills the existing genotype and restarts nothing.
  EXPECT_EQ(Population(), population);
  EXPECT_EQ(GenesText(*Genotypes()[0]), GenesOf("Mixed", "Rings"));
  EXPECT_FALSE(browser->isVisible());
}

TEST_F(FavoritesPreviewTest, CancelBeforeAnythingWasPreviewedLeavesNoEntrySelected) {
  TModalScript boxes;
  boxes.Press(QMessageBox::Cancel);
  const auto browser = OpenBrowser();
  ClickItem(browser->lvImages, "Clouds");
  QCoreApplication::processEvents();
  EXPECT_EQ(boxes.Seen, QStringList{SwitchWarning});
  // With no previewed entry to return to, the selection is cleared. Clouds must not stay marked as
  // if it had been accepted.
  EXPECT_EQ(SelectedCaption(browser->lvImages), "");
  EXPECT_TRUE(browser->Image->Bitmap().Empty());
  // Evolve goes by the selected entry. There is none, so it asks nothing and leaves the browser
  // open.
  QTest::mouseClick(browser->Button_EvolveImage, Qt::LeftButton);
  EXPECT_EQ(boxes.Seen.size(), 1);
  EXPECT_TRUE(browser->isVisible());
}

// Use Color shapes the genotype's inputs as Coords and Perlin Noise do: a
// colour favourite asks, switches it on and is previewed in colour; a grey
// one switches it off again and is previewed in grey.
TEST_F(FavoritesPreviewTest, AColourFavouriteIsPreviewedInColourAndAGreyOneInGrey) {
  TModalScript boxes;
  boxes.Press(QMessageBox::Ok);
  const auto browser = OpenBrowser();

  // Sunset has the Coords and Perlin Noise settings of the main window, so the question here can
  // only come from its colour flag.
  ClickItem(browser->lvImages, "Sunset");
  EXPECT_EQ(boxes.Seen, QStringList{SwitchWarning});
  EXPECT_TRUE(Main->cbUseColor->isChecked());
  EXPECT_TRUE(MainInputs(true, false));
  // Colour adds input nodes: 7 here, against 4 for the same Coords and Perlin Noise settings in
  // grey.
  EXPECT_EQ(Main->Population().InputNodeCount, 7);
  EXPECT_TRUE(MainIsUndrawn()) << "the restarted population was drawn";
  EXPECT_EQ(GenesText(*browser->PreviewGenotype), GenesOf("Mixed", "Sunset"));
  const TPixelBuffer& preview = browser->Image->Bitmap();
  // The picture is held against one drawn here with fixed options, so it does not depend on what
  // the main window's check boxes say.
  EXPECT_TRUE(preview == Drawn(*browser->PreviewGenotype, browser->Image->size(), Main->Noise(),
                               ColourOptions()));
  EXPECT_TRUE(HasColour(preview));

  ClickItem(browser->lvImages, "Hills");
  EXPECT_EQ(boxes.Seen.size(), 1) << "asked again";
  EXPECT_FALSE(Main->cbUseColor->isChecked());
  // Back from 7 to 4 without a second question: the switch to grey restarts the population too.
  EXPECT_EQ(Main->Population().InputNodeCount, 4);
  EXPECT_TRUE(ShowsPreview(*browser, Picture(*browser->PreviewGenotype)));
  EXPECT_FALSE(HasColour(browser->Image->Bitmap()));

  browser->close();
  EXPECT_TRUE(MainShowsItsPopulation());
}

// The zoom window opened on a colour favourite keeps drawing it in colour
// after the main window went back to grey.
TEST_F(FavoritesPreviewTest, AZoomOfAColourFavouriteKeepsItsOptions) {
  TModalScript boxes;
  boxes.Press(QMessageBox::Ok);
  const auto browser = OpenBrowser();
  ClickItem(browser->lvImages, "Sunset");
  EXPECT_EQ(browser->PreviewOptions().UseColor, true);
  browser->ZoomImage1->trigger();
  // The zoom window is a child of the main window and not of the browser, so closing the browser
  // leaves it in place.
  const QList<TfrmZoomImage*> zooms = Main->findChildren<TfrmZoomImage*>();
  ASSERT_EQ(zooms.size(), 1);
  browser->close();
  Main->FavoritesOpen = false;

  Main->cbUseColor->setChecked(false);
  // The redraw makes the zoom window draw after the main window has turned grey. Without it the
  // comparison would see the old picture and prove nothing.
  QTest::mouseClick(zooms[0]->Button_Redraw, Qt::LeftButton);
  const TPixelBuffer& zoomed = zooms[0]->Image->Bitmap();
  // The zoom's own genotype and size are used, with Sunset's options instead of the main window's
  // present ones.
  EXPECT_TRUE(zoomed == Drawn(zooms[0]->ZoomGenotype(), zooms[0]->Image->size(), Main->Noise(),
                              ColourOptions()));
  EXPECT_TRUE(HasColour(zoomed));
  zooms[0]->close();
}

// The button and the menu item do the same.
class FavoritesEvolve : public FavoritesPreviewTest, public ::testing::WithParamInterface<bool> {
 protected:
  static void Evolve(TfrmFavorites& browser) {
    // A parameter of true takes the menu item, false the button. GetParam is static in the
    // parameter interface, so a static helper may call it.
    if (GetParam())
      browser.EvolveImage1->trigger();
    else
      QTest::mouseClick(browser.Button_EvolveImage, Qt::LeftButton);
  }
};

TEST_P(FavoritesEvolve, PutsTheFavouriteIntoTheFirstImage) {
  TModalScript boxes;
  // A mark on the genotype that is not part of its genes. It has to be there afterwards, as only
  // the genes are replaced.
  Genotypes()[0]->Fitness = 3;
  const std::vector<TGenotype*> population = Population();
  const auto browser = OpenBrowser();
  ClickItem(browser->lvImages, "Hills");

  Evolve(*browser);

  EXPECT_EQ(boxes.Seen, QStringList());
  // The genotypes are the same objects as before. Hills matches the main window's inputs, so
  // nothing was restarted.
  EXPECT_EQ(Population(), population);
  EXPECT_EQ(GenesText(*Genotypes()[0]), GenesOf("Mixed", "Hills"));
  EXPECT_EQ(Genotypes()[0]->Fitness, 3) << "the genotype's own data was replaced";
  // Evolving draws the grid itself, so the first view already shows the favourite when the browser
  // has gone.
  EXPECT_TRUE(MainShowsItsPopulation());
  EXPECT_FALSE(browser->isVisible());
  EXPECT_EQ(browser->result(), QDialog::Accepted);
}

TEST_P(FavoritesEvolve, AColourFavouriteGoesIntoAColourPopulation) {
  TModalScript boxes;
  boxes.Press(QMessageBox::Ok);
  const auto browser = OpenBrowser();
  ClickItem(browser->lvImages, "Sunset");

  Evolve(*browser);

  EXPECT_EQ(boxes.Seen, QStringList{SwitchWarning});
  EXPECT_TRUE(Main->cbUseColor->isChecked());
  EXPECT_EQ(GenesText(*Genotypes()[0]), GenesOf("Mixed", "Sunset"));
  // The second genotype did not receive the favourite, so its 7 input nodes show that the whole
  // population was restarted for colour. A colour genotype among grey ones would not fit.
  EXPECT_EQ(Genotypes()[1]->InputNodes.Count(), 7);
  EXPECT_TRUE(MainShowsItsPopulation());
  EXPECT_TRUE(HasColour(Main->ImageView(0).Bitmap()));
  EXPECT_FALSE(browser->isVisible());
}

TEST_P(FavoritesEvolve, AfterASwitchPutsTheFavouriteIntoTheRestartedPopulation) {
  TModalScript boxes;
  boxes.Press(QMessageBox::Ok);
  const auto browser = OpenBrowser();
  ClickItem(browser->lvImages, "Clouds");
  // Taken after the click, because the switch has just replaced the population. Evolving must fill
  // this one and not restart it again.
  const std::vector<TGenotype*> restarted = Population();

  Evolve(*browser);

  EXPECT_EQ(boxes.Seen, QStringList{SwitchWarning});
  EXPECT_EQ(Population(), restarted);
  EXPECT_EQ(GenesText(*Genotypes()[0]), GenesOf("Mixed", "Clouds"));
  EXPECT_FALSE(browser->InputsChanged) << "closing would draw the grid a second time";
  EXPECT_TRUE(MainShowsItsPopulation());
  EXPECT_FALSE(browser->isVisible());
}

// Bool gives false and true, so each test above runs once for the button and once for the menu
// item. The names replace the plain 0 and 1 in the test's name.
INSTANTIATE_TEST_SUITE_P(ButtonAndMenu, FavoritesEvolve, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& row) {
                           return std::string(row.param ? "MenuItem" : "Button");
                         });

TEST_F(FavoritesPreviewTest, AnEntryThatCannotBeReadIsReportedBeforeAnythingChanges) {
  TModalScript boxes;
  // Two reports are expected, one for the click and one for the evolve, as each tries to read the
  // entry.
  boxes.Press(QMessageBox::Ok).Press(QMessageBox::Ok);
  const std::vector<TGenotype*> population = Population();
  const auto browser = OpenBrowser();
  ClickItem(browser->lvImages, "Rings");
  const TPixelBuffer preview = browser->Image->Bitmap();
  const QStringList entries = Captions(browser->lvImages);

  // Broken also asks for other inputs, Coords off and Perlin Noise on. If the inputs were compared
  // before the entry was read, the switch question would come up here.
  ClickItem(browser->lvImages, "Broken");
  QTest::mouseClick(browser->Button_EvolveImage, Qt::LeftButton);

  ASSERT_EQ(boxes.Seen.size(), 2);
  // Both boxes name the unknown transfer function, so they are reports of the failed reading and
  // not the question about switching.
  for (const QString& seen : boxes.Seen)
    EXPECT_TRUE(seen.contains("Nonsense")) << seen.toStdString();
  EXPECT_TRUE(MainInputs(true, false));
  EXPECT_FALSE(browser->InputsChanged);
  EXPECT_EQ(Population(), population);
  // The preview still shows Rings, both as picture and as genotype, although the click went to
  // another entry.
  EXPECT_EQ(browser->Image->Bitmap(), preview);
  EXPECT_EQ(GenesText(*browser->PreviewGenotype), GenesOf("Mixed", "Rings"));
  EXPECT_EQ(Captions(browser->lvImages), entries);
  EXPECT_TRUE(browser->isVisible());
}

TEST_F(FavoritesPreviewTest, ThePreviewsCommandsDoNothingBeforeAnythingWasPreviewed) {
  TModalScript boxes;
  const auto browser = OpenBrowser();
  // These commands work on the previewed genotype and not on the selected entry. Before the first
  // preview there is none, so they have to return without opening a window or a box.
  for (QAction* command : {browser->ZoomImage1, browser->BixsGodMode1, browser->SaveImage1})
    command->trigger();
  EXPECT_EQ(boxes.Seen, QStringList());
  EXPECT_TRUE(Main->findChildren<TfrmZoomImage*>().isEmpty());
}

TEST_F(FavoritesPreviewTest, ThePreviewsCommandsActOnThePreviewedGenotype) {
  TModalScript boxes;
  const QString savedAs = QDir::current().filePath("preview.bmp");
  // The answers follow the order of the commands below: the gene window is dismissed first, then
  // the file dialog is given the path. The zoom window needs none, since it is not modal.
  boxes.Dismiss("TfrmGodMode").ChooseFile(savedAs);
  const auto browser = OpenBrowser();
  ClickItem(browser->lvImages, "Rings");
  // The genes are kept as text before any command runs, so the zoom window is compared with the
  // genotype as it was previewed.
  const std::string genes = GenesText(*browser->PreviewGenotype);

  browser->ZoomImage1->trigger();
  const QList<TfrmZoomImage*> zooms = Main->findChildren<TfrmZoomImage*>();
  ASSERT_EQ(zooms.size(), 1);
  EXPECT_EQ(GenesText(zooms[0]->ZoomGenotype()), genes);
  EXPECT_TRUE(zooms[0]->isVisible());

  browser->BixsGodMode1->trigger();
  // After the dialog closes, the picture still has to be the one its genotype draws.
  EXPECT_TRUE(ShowsPreview(*browser, Picture(*browser->PreviewGenotype)));

  browser->SaveImage1->trigger();
  EXPECT_EQ(boxes.Seen, (QStringList{"TfrmGodMode", "QFileDialog"}));
  // file_size throws when the file does not exist, so a save that wrote nothing fails here as
  // surely as an empty file does.
  EXPECT_TRUE(std::filesystem::file_size(savedAs.toStdString()) > 0);

  // The zoom window outlives the browser.
  browser->close();
  EXPECT_TRUE(zooms[0]->isVisible());
  zooms[0]->close();
}

// Save Image of the preview: a PNG carries the favourite's genes, its
// options and the favourite it is.
TEST_F(FavoritesPreviewTest, SaveImageWritesTheFavouritesGenesAndName) {
  TModalScript boxes;
  const QString savedAs = QDir::current().filePath("preview.png");
  boxes.ChooseFile(savedAs);
  const auto browser = OpenBrowser();
  ClickItem(browser->lvImages, "Rings");
  browser->SaveImage1->trigger();
  EXPECT_EQ(boxes.Seen, QStringList{"QFileDialog"});
  TPictureLineage lineage;
  lineage.Favorite = TFavoriteLineage{"Mixed", "Rings"};
  EXPECT_EQ(CarriedGenes(savedAs.toStdString()),
            GenesOfPicture(*browser->PreviewGenotype, browser->PreviewOptions(), lineage));
}

// The previewed entry is in another collection than the one the question
// came from: Cancel lists the preview's collection again and selects it.
TEST_F(FavoritesPreviewTest, CancelInAnotherCollectionSelectsThePreviewedEntryInItsOwn) {
  WriteStore(StoreText(CollectionText("Mixed", {EntryText("Rings", true, false, "2.5")}) +
                       CollectionText("Other", {EntryText("Clouds", false, true, "-2")})));
  TModalScript boxes;
  boxes.Press(QMessageBox::Cancel);
  const std::vector<TGenotype*> population = Population();
  const auto browser = OpenBrowser();
  ClickItem(browser->lvCollections, "Mixed");
  ClickItem(browser->lvImages, "Rings");
  const TPixelBuffer preview = browser->Image->Bitmap();

  ClickItem(browser->lvCollections, "Other");
  ClickItem(browser->lvImages, "Clouds");
  QCoreApplication::processEvents();
  EXPECT_EQ(boxes.Seen, QStringList{SwitchWarning});
  EXPECT_EQ(SelectedCaption(browser->lvCollections), "Mixed");
  EXPECT_EQ(SelectedCaption(browser->lvImages), "Rings");
  EXPECT_EQ(browser->lvImages->currentItem()->text(0), "Rings");
  EXPECT_EQ(browser->Image->Bitmap(), preview);
  EXPECT_EQ(GenesText(*browser->PreviewGenotype), GenesOf("Mixed", "Rings"));
  EXPECT_TRUE(MainInputs(true, false));
  EXPECT_EQ(Population(), population);
}

}  // namespace
