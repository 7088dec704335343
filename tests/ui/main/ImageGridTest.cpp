// The grid's and the anchors' geometry, without a window.
#include <gtest/gtest.h>

#include "uAnchors.h"
#include "uImageEvolution.h"
#include "uNEATMisc.h"
#include "uRowNames.h"

namespace {

// Checks the arithmetic that places image views in a panel and controls in a resized parent.
// Tables of rows drive four parameterized suites: a row holds the input and the numbers expected
// of it, and a PrintTo beside its type names it in failures. ForPanel derives columns and rows
// from the panel's size, whereas TGridScroll::Of keeps the grid it is given and decides on scroll
// bars. Plain tests add the numbering of views, indexes out of range and a parent that shrinks. No
// case leaves state behind for another.
struct TGridCase {
  int PanelWidth, PanelHeight;
  int Columns, Rows;
  int Left, Top;
};
// GoogleTest finds this overload through argument-dependent lookup, so it must stay in the
// namespace of TGridCase. Without it a failing row is printed as raw bytes.
void PrintTo(const TGridCase& row, std::ostream* out) {
  *out << "panel " << row.PanelWidth << "x" << row.PanelHeight;
}

class ImageGridShape : public ::testing::TestWithParam<TGridCase> {};

TEST_P(ImageGridShape, FitsWholeViewsWithTheirGapsAtLeastOneAndCentred) {
  const TGridCase& row = GetParam();
  // Columns are the whole 218s in the width and rows the whole 136s in the height, but not less
  // than one: a width of 217 holds none and still gives one column.
  const TImageGrid grid = TImageGrid::ForPanel(row.PanelWidth, row.PanelHeight);
  EXPECT_EQ(grid.Columns, row.Columns);
  EXPECT_EQ(grid.Rows, row.Rows);
  // View 0 shows the centring. In a width of 653, two columns with both margins take 2 x 218 + 8 =
  // 444; half of the 209 left, rounded down, is 104, and the margin of 8 makes 112.
  EXPECT_EQ(grid.Place(0), (TGridPlace{row.Left, row.Top}));
}

// In the design size, 3 columns with both outer margins would need 662 of the 660 pixels. They
// count as fitting because one margin is left out of the test, and the negative spare room leaves
// the first view at 8.
INSTANTIATE_TEST_SUITE_P(
    Panels, ImageGridShape,
    ::testing::Values(TGridCase{660, 549, 3, 4, 8, 8},     // the design size
                      TGridCase{654, 544, 3, 4, 8, 8},     // exactly 3 x 218 by 4 x 136
                      TGridCase{653, 543, 2, 3, 112, 71},  // a pixel short of both: centred
                      TGridCase{217, 549, 1, 4, 8, 8},     // narrower than one view and gap
                      TGridCase{660, 135, 3, 1, 8, 8}, TGridCase{0, 0, 1, 1, 8, 8},
                      // 20 and 12 pixels to spare, shared on both sides
                      TGridCase{900, 700, 4, 5, 18, 14}));

// Left and Top are the place of view 0 before scrolling; a range is how far the grid can be
// scrolled in that direction, 0 without a bar.
struct TScrollCase {
  const char* Name;
  int Columns, Rows;
  int PanelWidth, PanelHeight;
  bool HorizontalBar, VerticalBar;
  int HorizontalRange, VerticalRange;
  int Left, Top;
};
void PrintTo(const TScrollCase& row, std::ostream* out) {
  *out << row.Name;
}

class GridScroll : public ::testing::TestWithParam<TScrollCase> {};

// A grid of 3 x 4 views is 662 x 552 with its margins; bars are 16 thick.
TEST_P(GridScroll, CentresWhatFitsAndScrollsWhatDoesNot) {
  const TScrollCase& row = GetParam();
  // Set by hand instead of through ForPanel, which would choose a grid to suit the panel and leave
  // nothing to scroll.
  TImageGrid grid;
  grid.Columns = row.Columns;
  grid.Rows = row.Rows;
  const TGridScroll scroll = TGridScroll::Of(grid, row.PanelWidth, row.PanelHeight, 16);
  EXPECT_EQ(scroll.HorizontalBar, row.HorizontalBar);
  EXPECT_EQ(scroll.VerticalBar, row.VerticalBar);
  // A bar takes its 16 pixels from the other direction: the one at the side narrows the viewport,
  // the one along the bottom lowers it.
  EXPECT_EQ(scroll.ViewportWidth, row.PanelWidth - (row.VerticalBar ? 16 : 0));
  EXPECT_EQ(scroll.ViewportHeight, row.PanelHeight - (row.HorizontalBar ? 16 : 0));
  EXPECT_EQ(scroll.HorizontalRange, row.HorizontalRange);
  EXPECT_EQ(scroll.VerticalRange, row.VerticalRange);
  EXPECT_EQ(scroll.Grid.Place(0), (TGridPlace{row.Left, row.Top}));
  // Scrolled to the end, the last view and the gap after it are in sight.
  const TGridPlace last = scroll.Grid.Place(grid.Count() - 1);
  // Holds just for a direction that scrolls, since a centred grid ends short of the viewport's
  // edge. At a width of 600 the last view starts at 444, and 444 + 210 + 8 - 62 = 600.
  if (row.HorizontalBar)
    EXPECT_EQ(last.Left + ImageViewWidth + ImageGridMargin - row.HorizontalRange,
              scroll.ViewportWidth);
  if (row.VerticalBar)
    EXPECT_EQ(last.Top + ImageViewHeight + ImageGridMargin - row.VerticalRange,
              scroll.ViewportHeight);
}

// The 600 x 559 row shows one bar causing the other: 600 is less than 654, so a bar goes along the
// bottom; that leaves 543 of the 544 the rows need, so one goes at the side. The view is now 584 x
// 543, and the ranges are 662 - 584 = 78 and 552 - 543 = 9.
INSTANTIATE_TEST_SUITE_P(
    Panels, GridScroll,
    ::testing::Values(
        TScrollCase{"the design size", 3, 4, 660, 549, false, false, 0, 0, 8, 8},
        TScrollCase{"grown: centred", 3, 4, 900, 700, false, false, 0, 0, 127, 82},
        TScrollCase{"narrower: centred in height", 3, 4, 600, 600, true, false, 62, 0, 8, 24},
        // The bar along the bottom leaves the 544 the rows need: none at the side.
        TScrollCase{"narrower, just high enough", 3, 4, 600, 560, true, false, 62, 0, 8, 8},
        // A pixel lower, and the side needs one too, which narrows the view.
        TScrollCase{"narrower and lower", 3, 4, 600, 559, true, true, 78, 9, 8, 8},
        TScrollCase{"lower: centred in width", 3, 4, 700, 400, false, true, 0, 152, 19, 8},
        TScrollCase{"36 images in the design size", 6, 6, 660, 549, true, true, 672, 291, 8, 8}),
    NameOfRow());

// A step past an edge is expected to give To equal to From.
struct TNeighbourCase {
  int From, ColumnSteps, RowSteps, To;
};
void PrintTo(const TNeighbourCase& row, std::ostream* out) {
  *out << row.From << " by (" << row.ColumnSteps << ", " << row.RowSteps << ")";
}

class ImageGridNeighbour : public ::testing::TestWithParam<TNeighbourCase> {};

// The design grid, 3 columns of 4 rows, numbered column by column:
//   0 4 8
//   1 5 9
//   2 6 10
//   3 7 11
TEST_P(ImageGridNeighbour, MovesAcrossColumnsAndRowsAndStopsAtTheEdges) {
  const TImageGrid grid = TImageGrid::ForPanel(660, 549);
  // Both steps may be taken at once: 11 is column 2, row 3, and one step left and one up give
  // column 1, row 2, which is 1 x 4 + 2 = 6.
  EXPECT_EQ(grid.Neighbour(GetParam().From, GetParam().ColumnSteps, GetParam().RowSteps), GetParam().To);
}

INSTANTIATE_TEST_SUITE_P(Steps, ImageGridNeighbour,
                         ::testing::Values(TNeighbourCase{0, 1, 0, 4}, TNeighbourCase{4, 1, 0, 8},
                                           TNeighbourCase{8, 1, 0, 8}, TNeighbourCase{5, -1, 0, 1},
                                           TNeighbourCase{0, -1, 0, 0}, TNeighbourCase{0, 0, 1, 1},
                                           TNeighbourCase{3, 0, 1, 3}, TNeighbourCase{4, 0, -1, 4},
                                           TNeighbourCase{7, 0, -1, 6}, TNeighbourCase{11, -1, -1, 6}));

TEST(ImageGrid, NeighbourOfAViewOutsideTheGridFails) {
  const TImageGrid grid = TImageGrid::ForPanel(660, 549);
  // The design grid numbers its views 0 to 11, so 12 is the first index past the end. A bad start
  // throws, unlike a step past an edge, which stays put.
  EXPECT_THROW(grid.Neighbour(12, 0, 1), EListError);
  EXPECT_THROW(grid.Neighbour(-1, 1, 0), EListError);
}

TEST(ImageGrid, FillsColumnByColumnTopToBottom) {
  const TImageGrid grid = TImageGrid::ForPanel(660, 549);
  // Index = column * rows + row.
  const TGridPlace expected[] = {{8, 8},   {8, 144},   {8, 280},   {8, 416},
                                 {226, 8}, {226, 144}, {226, 280}, {226, 416},
                                 {444, 8}, {444, 144}, {444, 280}, {444, 416}};
  // Fatal on purpose: the loop below indexes the table by grid.Count(), and a larger count would
  // read past its 12 entries.
  ASSERT_EQ(grid.Count(), 12);
  for (int index = 0; index < grid.Count(); ++index)
    EXPECT_EQ(grid.Place(index), expected[index]) << index;
  EXPECT_THROW(grid.Place(12), EListError);
  EXPECT_THROW(grid.Place(-1), EListError);
}

struct TAnchorCase {
  const char* Name;
  TAnchors Anchors;
  QRect Expected;
};
void PrintTo(const TAnchorCase& row, std::ostream* out) {
  *out << row.Name;
}

class Anchoring : public ::testing::TestWithParam<TAnchorCase> {};

// A control designed at (10, 20) 30 x 40 in a 100 x 100 parent, which grows
// to 150 x 120.
TEST_P(Anchoring, KeepsTheDistanceToEveryAnchoredEdge) {
  const TAnchorCase& row = GetParam();
  // The parent grows by 50 x 20. Anchored right alone, the left edge moves to 10 + 50 = 60;
  // anchored to both sides, the width grows to 30 + 50 = 80; anchored to neither, the control
  // moves by half the growth, to 10 + 25 = 35.
  EXPECT_EQ(AnchoredRect({10, 20, 30, 40}, {100, 100}, {150, 120}, row.Anchors), row.Expected)
      << row.Name;
}

INSTANTIATE_TEST_SUITE_P(
    Edges, Anchoring,
    ::testing::Values(
        TAnchorCase{"left top", akLeft | akTop, {10, 20, 30, 40}},
        TAnchorCase{"top right", akTop | akRight, {60, 20, 30, 40}},
        TAnchorCase{"right bottom", akRight | akBottom, {60, 40, 30, 40}},
        TAnchorCase{"all", akAll, {10, 20, 80, 60}},
        TAnchorCase{"none keeps its place relative to the centre", TAnchors(), {35, 30, 30, 40}}));

TEST(Anchoring, AStretchedControlShrinksToNothingRatherThanInsideOut) {
  // The parent loses 50 each way, which would leave 30 - 50 = -20 by 40 - 50 = -10. Both sizes
  // stop at 0 while the top left corner stays.
  EXPECT_EQ(AnchoredRect({10, 20, 30, 40}, {100, 100}, {50, 50}, akAll), QRect(10, 20, 0, 0));
}

}  // namespace
