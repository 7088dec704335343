// The main window: its controls, the grid, click counts and the evolution loop.
#include <QAbstractButton>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <cstdlib>
#include <set>

#include "uGuard.h"
#include "uGuiTestSupport.h"
#include "uImageEvolution.h"
#include "uMainWindowFixture.h"

namespace {

using MainWindow = MainWindowFixture;

// The first checks use the window as it opened, and the later ones use a fixed client size. The
// frame size is therefore compared before the resize below.
TEST_F(MainWindow, OpensCentredAtItsDesignSizeWithItsCaption) {
  EXPECT_EQ(Window->windowTitle(), "NEAT Based Visaro");
  EXPECT_EQ(Window->frameGeometry().size(), QSize(779, 612));
  const QPoint offCentre =
      Window->frameGeometry().center() - Window->screen()->availableGeometry().center();
  // Both centres are whole pixels, so a window of even or odd size can miss the true middle by
  // rounding. The horizontal and vertical offsets together may come to one pixel.
  EXPECT_LE(offCentre.manhattanLength(), 1);
  // The controls as designed, in the design's client area.
  Window->resize(771, 581);
  EXPECT_EQ(Window->Panel_Images->geometry(), QRect(8, 24, 660, 549));
  EXPECT_EQ(Window->Shape1->geometry(), QRect(0, 0, 660, 549));
  EXPECT_EQ(Window->Button_NewGeneration->geometry(), QRect(671, 24, 97, 25));
  EXPECT_EQ(Window->Label1->text(),
            "NOTE: Click on one or more images that you like, then click \"New Generation\". RIGHT "
            "click for zoom et "
            "al.");
  EXPECT_EQ(Window->focusWidget(), Window->Button_NewGeneration);
  EXPECT_TRUE(Window->Button_NewGeneration->isDefault());
}

// One expected control. Name is the object name used for the lookup, an ampersand in Caption marks
// the keyboard shortcut letter, and an empty Hint means the control must have no tool tip.
struct TControlCase {
  const char* Name;
  const char* Caption;
  const char* Hint;
};

// Every button and check box, as the user sees it.
constexpr TControlCase Controls[] = {
    {"Button_NewGeneration", "&New Generation", "Create a new generation of images"},
    {"Button_Restart", "&Restart", "Restart the run with a completely random set of images"},
    {"cbUseColor", "Use Color", ""},
    {"cbCoords", "Coords", "Use coords (pixel x and y) as input to the neural network"},
    {"cbPerlinNoise", "Perlin Noise", "Use Noise as input to the neural network"},
    {"cbModifyPerlin", "Modify P.",
     "Modify perlin noise so that it's different from genotype to genotype"},
    {"Button_Zoom", "&Zoom", ""},
    {"Button_GodMode", "&God Mode", ""},
    {"Button_Favorites", "&Favorites", ""},
};

TEST_F(MainWindow, HasEveryControlWithItsCaptionAndHint) {
  for (const TControlCase& control : Controls) {
    // Looking up the common base class lets one table cover push buttons and check boxes alike.
    auto* button = Window->findChild<QAbstractButton*>(control.Name);
    // A missing control ends the test here, before the null pointer is used in the checks that
    // follow.
    ASSERT_NE(button, nullptr) << control.Name;
    EXPECT_EQ(button->text(), control.Caption) << control.Name;
    EXPECT_EQ(button->toolTip(), control.Hint) << control.Name;
  }
  EXPECT_EQ(Window->GroupBox1->title(), "Inputs");
  EXPECT_EQ(Window->cbCoords->parentWidget(), Window->GroupBox1);
  EXPECT_EQ(Window->cbPerlinNoise->parentWidget(), Window->GroupBox1);
  EXPECT_FALSE(Window->cbModifyPerlin->isVisible());
  EXPECT_TRUE(Window->cbCoords->isChecked());
  EXPECT_FALSE(Window->cbPerlinNoise->isChecked());
  EXPECT_FALSE(Window->cbUseColor->isChecked());
}

TEST_F(MainWindow, ImageMenuListsItsItemsInOrder) {
  QStringList items;
  // Separators have an object name but no useful text, so they are written as a dash. Comparing
  // the whole list catches a moved or added item as well as a renamed one.
  for (QAction* action : Window->PopupMenu_Image->actions())
    items << action->objectName() + "=" + (action->isSeparator() ? "-" : action->text());
  EXPECT_EQ(items, QStringList({"RaiseFitness1=&Raise Fitness", "LowerFitness1=&Lower Fitness",
                                "N1=-", "SaveGenotype1=&Add To Favorites", "SaveImage1=&Save Image",
                                "N2=-", "ZoomImage1=&Zoom Image", "GodMode1=Bix's &God Mode",
                                "ExportImage1=&Export Image…", "ExportsWindow1=E&xports Window…",
                                "Animate1=A&nimate…", "N3=-", "ClearClicks1=&Clear Clicks",
                                "LockImage1=Loc&k Image"}));
}

TEST_F(MainWindow, BuildsTwelveViewsColumnByColumnAtTheDesignSize) {
  ASSERT_EQ(ViewCount(), 12);
  EXPECT_EQ(Window->Population().PopulationSize, 12);
  EXPECT_EQ(Genotypes().Count(), 12);
  // The expected grid is worked out from the panel's current size, so the positions below are
  // checked against the layout calculation. The column and row counts are then pinned to fixed
  // numbers.
  const TImageGrid grid = TImageGrid::ForPanel(Window->Panel_Images->width(), Window->Panel_Images->height());
  ASSERT_EQ(grid.Columns, 3);
  ASSERT_EQ(grid.Rows, 4);
  for (int index = 0; index < ViewCount(); ++index) {
    const TGridPlace place = grid.Place(index);
    EXPECT_EQ(View(index).geometry(), QRect(place.Left, place.Top, 210, 128)) << index;
    EXPECT_EQ(View(index).parentWidget(), Window->Panel_Images);
    EXPECT_EQ(View(index).toolTip(), "Click on this image to raise its fitness.");
    EXPECT_EQ(View(index).Tag, 0);
    // Drawn in full: the last column is not left to the coarse pass.
    EXPECT_EQ(View(index).Bitmap().Width(), 210);
    // This is the bottom right pixel of a 210 by 128 image. An alpha of 255 there shows that
    // drawing reached the far corner.
    EXPECT_EQ(AlphaOf(View(index).Bitmap().Pixel(209, 127)), 255) << index;
  }
  // Neighbours are 8 pixels apart: 128 + 8 = 136 down and 210 + 8 = 218 across. Four rows fill a
  // column, so view 4 is the first one in the second column.
  EXPECT_EQ(View(1).geometry().topLeft() - View(0).geometry().topLeft(), QPoint(0, 136));
  EXPECT_EQ(View(4).geometry().topLeft() - View(0).geometry().topLeft(), QPoint(218, 0));
  // Centred in the black area, to a pixel.
  const QRect panel = Window->Panel_Images->rect();
  const QRect views = View(0).geometry().united(View(11).geometry());
  // Three columns take 3 * 210 + 2 * 8 = 646 pixels of a 660 pixel panel, leaving 7 on each side.
  // An odd remainder cannot be split evenly, hence the tolerance of one.
  EXPECT_LE(std::abs((views.left() - panel.left()) - (panel.right() - views.right())), 1);
  EXPECT_LE(std::abs((views.top() - panel.top()) - (panel.bottom() - views.bottom())), 1);
}

TEST_F(MainWindow, PanelFollowsTheWindowAndTheNextRestartFillsIt) {
  Window->resize(1000, 700);
  // The panel takes up all of the growth. Against the 771 by 581 design, the window gains 229 and
  // 119 pixels, so 660 becomes 889 and 549 becomes 668.
  EXPECT_EQ(Window->Panel_Images->geometry(), QRect(8, 24, 889, 668));
  // QRect::right() is the last column inside the rectangle, left + width - 1. At the design size
  // that is 671 + 97 - 1 = 767, also 4 less than the window width, so the button keeps its
  // distance from the right edge.
  EXPECT_EQ(Window->Button_NewGeneration->geometry().right(), 1000 - 4);
  // Resizing alone changes nothing.
  EXPECT_EQ(ViewCount(), 12);
  Click(Window->Button_Restart);
  EXPECT_EQ(ViewCount(), 16);
  EXPECT_EQ(Window->Population().PopulationSize, 16);
  // 9 and 116 pixels to spare in the 889 x 668 panel, shared on both sides.
  EXPECT_EQ(View(0).geometry().topLeft(), QPoint(12, 66));
  // View 15 is in column 3, row 3, counted from zero, which puts it at (666, 474). The four by
  // four block spans 864 by 536. Taking an 8 pixel margin off each side as well leaves the 9 and
  // 116 spare pixels, so the offsets are 8 + 4 = 12 and 8 + 58 = 66.
  EXPECT_EQ(View(15).geometry().topLeft(), QPoint(12 + 3 * 218, 66 + 3 * 136));
}

TEST_F(MainWindow, AtItsSmallestEveryControlIsInViewAndTheGridHoldsAnImage) {
  // The request is deliberately smaller than the window allows, and Qt raises it to the minimum
  // size.
  Window->resize(150, 100);
  EXPECT_EQ(Window->size(), Window->minimumSize());
  const QRect client = Window->rect();
  for (QAbstractButton* control : Window->findChildren<QAbstractButton*>()) {
    // Controls hidden on purpose, such as cbModifyPerlin, need no room and are skipped.
    if (!control->isVisibleTo(Window.get())) continue;
    // Some controls sit inside the group box, so their own geometry is relative to that parent.
    // Mapping to the window makes all the positions comparable.
    const QRect place(control->mapTo(Window.get(), QPoint(0, 0)), control->size());
    EXPECT_TRUE(client.contains(place)) << control->objectName().toStdString();
  }
  // Resizing leaves the existing views alone, so a restart is needed to lay out the grid for the
  // small panel.
  Click(Window->Button_Restart);
  ASSERT_GE(ViewCount(), 1);
  EXPECT_TRUE(Window->Panel_Images->rect().contains(View(0).geometry()));
  EXPECT_EQ(Genotypes().Count(), ViewCount());
  // Breeding refuses to start without a clicked image, so this click is what allows the empty box
  // list below.
  ClickView(0);
  TErrorBoxes boxes;
  Click(Window->Button_NewGeneration);
  EXPECT_TRUE(boxes.Texts.isEmpty());
  EXPECT_EQ((*Window->Population().OldGenotypes)[0]->Fitness, 1);
}

TEST_F(MainWindow, ClicksAndBothPressesOfADoubleClickCount) {
  ClickView(0);
  ClickView(3, 3);
  DoubleClick(&View(5));
  // A right click, and a press that is let go outside the image, are no clicks.
  QTest::mouseClick(&View(6), Qt::RightButton);
  QTest::mousePress(&View(7), Qt::LeftButton);
  // The point is relative to the view, so negative coordinates lie beyond its top left corner. The
  // view sees both press and release, yet view 7 must stay at zero in the counts.
  QTest::mouseRelease(&View(7), Qt::LeftButton, {}, QPoint(-5, -5));
  std::vector<int> counts;
  for (int i = 0; i < ViewCount(); ++i) counts.push_back(View(i).Tag);
  EXPECT_EQ(counts, std::vector<int>({1, 0, 0, 3, 0, 2, 0, 0, 0, 0, 0, 0}));
}

// One menu choice: the number of real clicks made first, the object name of the menu item, and the
// count expected afterwards.
struct TMenuFitnessCase {
  int ClicksBefore;
  const char* Item;
  int ClicksAfter;
};
// GoogleTest finds this overload through the parameter's namespace and uses it to describe a
// failing row in words instead of raw bytes.
void PrintTo(const TMenuFitnessCase& row, std::ostream* out) {
  *out << row.Item << " at " << row.ClicksBefore;
}

class MainWindowImageMenu : public MainWindowFixture,
                            public ::testing::WithParamInterface<TMenuFitnessCase> {};

TEST_P(MainWindowImageMenu, RaisesAndLowersTheImageUnderThePointer) {
  const TMenuFitnessCase& row = GetParam();
  ClickView(2, row.ClicksBefore);
  ChooseFromContextMenu(&View(2), Window->PopupMenu_Image->findChild<QAction*>(row.Item));
  EXPECT_EQ(View(2).Tag, row.ClicksAfter);
  // A neighbour is checked too, so that an item acting on the wrong view does not pass.
  EXPECT_EQ(View(1).Tag, 0);
}

// The last row holds the lower limit: lowering an image with no clicks leaves it at 0 and does not
// go negative.
INSTANTIATE_TEST_SUITE_P(Items, MainWindowImageMenu,
                         ::testing::Values(TMenuFitnessCase{0, "RaiseFitness1", 1},
                                           TMenuFitnessCase{2, "RaiseFitness1", 3},
                                           TMenuFitnessCase{2, "LowerFitness1", 1},
                                           TMenuFitnessCase{0, "LowerFitness1", 0}));

TEST_F(MainWindow, NewGenerationWithoutAClickSaysSoAndBreedsNothing) {
  // These are pointers, not copies, so the comparison below proves that the very same genotype
  // objects are still in place and in the same order.
  std::vector<TGenotype*> before(Genotypes().begin(), Genotypes().end());
  const TPixelBuffer imageBefore = View(0).Bitmap();
  TErrorBoxes boxes;
  Click(Window->Button_NewGeneration);
  // An assertion rather than an expectation, because the next lines index the first text.
  ASSERT_EQ(boxes.Texts.size(), 1);
  // A slip of the user's, not a fault of the program: no unit name, no alarm.
  EXPECT_EQ(boxes.Texts[0], "At least one genotype must have a fitness > 0!");
  EXPECT_EQ(boxes.Icons, std::vector<QMessageBox::Icon>({QMessageBox::Information}));
  EXPECT_EQ(std::vector<TGenotype*>(Genotypes().begin(), Genotypes().end()), before);
  EXPECT_EQ(View(0).Bitmap(), imageBefore);
  // A null override cursor means that each cursor set during the attempt was also restored.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(MainWindow, NewGenerationTakesTheClicksAsFitnessAndKeepsTheBestImage) {
  ClickView(2, 3);
  ClickView(5);
  // The clone is taken before breeding, so the comparison does not depend on what happens to the
  // original genotype afterwards.
  auto bestBefore = Genotypes()[2]->Clone();
  Click(Window->Button_NewGeneration);

  // The evaluated generation is now the parents' list.
  const TGenotypeList& parents = *Window->Population().OldGenotypes;
  ASSERT_EQ(parents.Count(), 12);
  for (int i = 0; i < 12; ++i) {
    // Three clicks on view 2 and one on view 5 must arrive as fitness 3 and 1, with 0 elsewhere.
    // The click counts themselves start again from zero.
    EXPECT_EQ(parents[i]->Fitness, i == 2 ? 3 : i == 5 ? 1 : 0) << i;
    EXPECT_EQ(View(i).Tag, 0) << i;
  }
  EXPECT_EQ(Genotypes().Count(), 12);
  // The fittest genotype passes on unchanged and keeps its index, so the user finds the favourite
  // image in the same place.
  EXPECT_TRUE(Genotypes()[2]->IsIdentical(*bestBefore));
  // Every view shows its new genotype.
  for (int i = 0; i < 12; ++i) {
    TPixelBuffer expected(210, 128);
    Window->RenderGenotype(*Genotypes()[i], expected, 1);
    EXPECT_EQ(View(i).Bitmap(), expected) << i;
  }
}

TEST_F(MainWindow, EnterPressesNewGenerationUnlessAButtonHasTheFocus) {
  ClickView(0);
  // The focus is moved off the New Generation button, so Return has to reach it as the window's
  // default button. The 12 parents and the cleared count show that a generation was bred.
  Window->cbUseColor->setFocus();
  QTest::keyClick(Window->cbUseColor, Qt::Key_Return);
  EXPECT_EQ(Window->Population().OldGenotypes->Count(), 12);
  EXPECT_EQ(View(0).Tag, 0);
}

// InputNodeCount adds up from the options: 1 with all of them off, plus 3 for coordinates, 4 for
// noise and 3 for colour. With all three on, that is 1 + 3 + 4 + 3 = 11.
struct TOptionCase {
  bool Coords, PerlinNoise, UseColor;
  int InputNodeCount;
};
void PrintTo(const TOptionCase& row, std::ostream* out) {
  *out << "coords " << row.Coords << " noise " << row.PerlinNoise << " colour " << row.UseColor;
}

class MainWindowOptions : public MainWindowFixture,
                          public ::testing::WithParamInterface<TOptionCase> {};

TEST_P(MainWindowOptions, GiveEveryGenotypeTheInputsTheyNeed) {
  const TOptionCase& row = GetParam();
  ClickView(0, 2);
  // Records whether any box had to be clicked. The window opens with only coordinates checked, so
  // the row with just coordinates changes nothing and must keep its two clicks.
  bool changed = false;
  for (QCheckBox* box : {Window->cbCoords, Window->cbPerlinNoise, Window->cbUseColor}) {
    const bool wanted = box == Window->cbCoords        ? row.Coords
                        : box == Window->cbPerlinNoise ? row.PerlinNoise
                                                       : row.UseColor;
    // A click toggles the box, so one that already has the wanted state must be left alone.
    if (box->isChecked() == wanted) continue;
    Click(box);
    changed = true;
  }
  EXPECT_EQ(Window->Population().InputNodeCount, row.InputNodeCount);
  ASSERT_EQ(Genotypes().Count(), 12);
  for (TGenotype* genotype : Genotypes())
    EXPECT_EQ(genotype->InputNodes.Count(), row.InputNodeCount);
  // A changed option discards the click counts with the population.
  EXPECT_EQ(View(0).Tag, changed ? 0 : 2);
  // With only the bias as input every image is one flat colour.
  if (!row.Coords && !row.PerlinNoise) {
    // Collecting all 210 * 128 pixels in a set leaves one entry per distinct colour, so a size of
    // 1 means a flat image.
    const TPixelBuffer& image = View(0).Bitmap();
    std::set<std::uint32_t> colours(image.Bits(), image.Bits() + 210 * 128);
    EXPECT_EQ(colours.size(), 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Combinations, MainWindowOptions,
    ::testing::Values(TOptionCase{false, false, false, 1}, TOptionCase{true, false, false, 4},
                      TOptionCase{false, true, false, 5}, TOptionCase{true, true, false, 8},
                      TOptionCase{true, false, true, 7}, TOptionCase{true, true, true, 11},
                      TOptionCase{false, false, true, 4}));

TEST_F(MainWindow, ARenderFailureKeepsTheImagesDrawnSoFarAndRestoresTheCursor) {
  // Zeroing every pixel first makes untouched views recognisable, since a drawn pixel has an alpha
  // of 255.
  for (int i = 0; i < ViewCount(); ++i) View(i).Bitmap().Clear(0);
  // Rendering refuses a genotype without a prepared phenotype, so the redraw stops at index 3,
  // with views before and after it to compare.
  Genotypes()[3]->PhenotypePrepared = false;
  TErrorBoxes boxes;
  EXPECT_FALSE(Guarded([this] { Window->RedrawAllImages(); }));
  ASSERT_EQ(boxes.Texts.size(), 1);
  EXPECT_TRUE(boxes.Texts[0].startsWith("The phenotype hasn't been prepared, can't iterate!"));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // Views 0 to 2 have their coarse pass, view 3 and after nothing.
  EXPECT_EQ(AlphaOf(View(2).Bitmap().Pixel(0, 0)), 255);
  EXPECT_EQ(View(4).Bitmap().Pixel(0, 0), 0u);
}

TEST_F(MainWindow, RestartSeedsEveryGenotypeWithSelfLinks) {
  for (TGenotype* genotype : Genotypes()) {
    const std::int32_t output = genotype->OutputNodes[0]->ID;
    // The same ID as source and target means that the output node feeds back into itself.
    EXPECT_TRUE(genotype->ConnectExists(output, output));
    EXPECT_TRUE(genotype->PhenotypePrepared);
    for (const TNode* node : genotype->NodeList) EXPECT_NE(node->TransferFunction, nullptr);
  }
  EXPECT_NE(TransferFunctionList->FindByName("Gaussian"), nullptr);
}

TEST_F(MainWindow, PressesThatWouldReplaceThePopulationWaitForTheGenerationToEnd) {
  ClickView(4, 2);
  // The evaluation runs events after every genotype; these presses land there.
  QTimer::singleShot(0, Window.get(), [this] {
    // Confirms that the callback really runs inside the evaluation. Without this, the presses
    // could land after it and the test would prove nothing.
    EXPECT_TRUE(Window->GenerationRunning());
    Click(Window->Button_Restart);
    Click(Window->cbUseColor);
    Click(Window->cbPerlinNoise);
    Click(Window->Button_NewGeneration);
  });
  // The timer set above cannot fire until events are processed, which first happens within this
  // click.
  Click(Window->Button_NewGeneration);
  EXPECT_FALSE(Window->cbUseColor->isChecked());
  EXPECT_FALSE(Window->cbPerlinNoise->isChecked());
  EXPECT_EQ(Window->Population().OldGenotypes->Count(), 12);
  // The two clicks on view 4 survive as its fitness, so neither the restart nor a second breeding
  // replaced this parent list.
  EXPECT_EQ((*Window->Population().OldGenotypes)[4]->Fitness, 2);
  EXPECT_EQ(Genotypes().Count(), 12);
}

TEST_F(MainWindow, ClosingDuringAnEvaluationEndsItSilently) {
  ClickView(1);
  std::vector<TGenotype*> before(Genotypes().begin(), Genotypes().end());
  // Queued before the click for the same reason as in the previous test: the close then arrives
  // while the genotypes are being evaluated.
  QTimer::singleShot(0, Window.get(), [this] { Window->close(); });
  TErrorBoxes noBoxExpected;
  Click(Window->Button_NewGeneration);
  EXPECT_TRUE(noBoxExpected.Texts.isEmpty());
  // The abandoned evaluation must leave the current generation untouched, down to the same objects
  // in the same order.
  EXPECT_EQ(std::vector<TGenotype*>(Genotypes().begin(), Genotypes().end()), before);
}

}  // namespace
