// Where a window opens beside the main window (the fitness monitor at
// start-up), frames included, on screens large and small.
#include <gtest/gtest.h>

#include <ostream>

#include "uAnchors.h"

namespace {

// One screen and main window, with the place PlaceBeside has to give for both windows. Rectangles
// are x, y, width, height in one shared coordinate system, so a second screen can start at x 1920.
struct TBesideCase {
  const char* Name;
  QRect Screen;
  QRect MainFrame;
  // Expected top left corners. MainWindow differs from the corner of MainFrame only in the two
  // rows where the main window makes room.
  QPoint Window;
  QPoint MainWindow;
  // True where the two frames and the gap are wider than the screen: 779 + 8 + 603 = 1390 does not
  // fit in 1366.
  bool Overlaps;
};
// GoogleTest finds this through the argument's namespace, so it has to stay beside the struct; a
// failing row then shows its name instead of raw bytes.
void PrintTo(const TBesideCase& row, std::ostream* out) {
  *out << row.Name;
}

// The monitor's frame beside the main window's, 8 pixels apart.
constexpr QSize Monitor(603, 609);
constexpr int Gap = 8;

class PlaceBesideTest : public ::testing::TestWithParam<TBesideCase> {};

TEST_P(PlaceBesideTest, BesideWhereTheScreenHasRoomNeverOverOtherwise) {
  const TBesideCase& c = GetParam();
  const TBesidePlace place = PlaceBeside(c.MainFrame, Monitor, c.Screen, Gap);
  EXPECT_EQ(place.Window, c.Window);
  EXPECT_EQ(place.MainWindow, c.MainWindow);
  EXPECT_EQ(place.Overlaps, c.Overlaps);
  // Both frames are rebuilt from the returned corners, so the flag is checked against the geometry
  // as well as against the table.
  const QRect window(place.Window, Monitor);
  const QRect main(place.MainWindow, c.MainFrame.size());
  // QRect counts whole pixels, so frames that merely touch do not intersect.
  EXPECT_EQ(window.intersects(main), c.Overlaps);
  // A window taller than the screen cannot lie inside it: 609 against 600 in the last row, where
  // the corners and the overlap are still checked.
  if (Monitor.height() <= c.Screen.height()) {
    EXPECT_TRUE(c.Screen.contains(window)) << "the whole window on the screen";
  }
}

// On the right the window starts at the main window's left + 779 + 8, so 890 gives 1677. On the
// left it starts at that left - 8 - 603, so 1781 gives 1170. A bottom edge past the screen pulls
// it up: 1440 - 609 = 831. At 580 the left has 580 pixels and the right 561, both short of 611, so
// the main window moves 31 to the right. With no room for both, the window sits at the screen's
// edge on the roomier side: 1366 - 603 = 763 for 294 pixels against 293.
INSTANTIATE_TEST_SUITE_P(Screens, PlaceBesideTest,
                         ::testing::Values(TBesideCase{"RightOfACentredWindow",
                                                       {0, 0, 2560, 1440},
                                                       {890, 414, 779, 612},
                                                       {1677, 414},
                                                       {890, 414},
                                                       false},
                                           TBesideCase{"LeftWhereTheRightHasNoRoom",
                                                       {0, 0, 2560, 1440},
                                                       {1781, 100, 779, 612},
                                                       {1170, 100},
                                                       {1781, 100},
                                                       false},
                                           TBesideCase{"OnASecondScreen",
                                                       {1920, 0, 2560, 1440},
                                                       {2500, 300, 779, 612},
                                                       {3287, 300},
                                                       {2500, 300},
                                                       false},
                                           TBesideCase{"KeptOnTheScreenBelow",
                                                       {0, 0, 2560, 1440},
                                                       {100, 1000, 779, 612},
                                                       {887, 831},
                                                       {100, 1000},
                                                       false},
                                           // Full HD: 570 pixels either side of a centred window;
                                           // it moves 40 to the left to make room on the right.
                                           TBesideCase{"TheMainWindowMakesRoom",
                                                       {0, 0, 1920, 1040},
                                                       {570, 214, 779, 612},
                                                       {1317, 214},
                                                       {530, 214},
                                                       false},
                                           TBesideCase{"TheMainWindowMakesRoomOnItsLeft",
                                                       {0, 0, 1920, 1040},
                                                       {580, 214, 779, 612},
                                                       {0, 214},
                                                       {611, 214},
                                                       false},
                                           TBesideCase{"TooSmallForBoth",
                                                       {0, 0, 1366, 768},
                                                       {293, 78, 779, 612},
                                                       {763, 78},
                                                       {293, 78},
                                                       true},
                                           TBesideCase{"TooSmallForBothMoreRoomOnTheLeft",
                                                       {0, 0, 1366, 768},
                                                       {500, 78, 779, 612},
                                                       {0, 78},
                                                       {500, 78},
                                                       true},
                                           TBesideCase{"SmallerThanTheWindow",
                                                       {0, 0, 800, 600},
                                                       {10, -6, 779, 612},
                                                       {197, 0},
                                                       {10, -6},
                                                       true}),
                         [](const auto& row) { return std::string(row.param.Name); });

}  // namespace
