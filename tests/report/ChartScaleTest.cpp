// The chart axes' round numbers, over ranges a chart may be given.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

#include "uChartScale.h"

namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();
// Serves both as an odd input and, in an Expected field, as the mark for a result that is not
// fixed.
constexpr double NotANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double Largest = std::numeric_limits<double>::max();
// Divided by 10 this becomes 0, yet the step must stay above 0.
constexpr double Tiniest = std::numeric_limits<double>::denorm_min();

struct TTickCase {
  double Range;
  int MaxSteps;
  double Expected;  // NaN: any round step that fits
};
// Lets GoogleTest name the failing row by its values.
void PrintTo(const TTickCase& row, std::ostream* out) {
  *out << "range " << row.Range << " in at most " << row.MaxSteps << " steps";
}

class TickIntervalTest : public ::testing::TestWithParam<TTickCase> {};

// The first two checks hold for every row, odd ranges included, because a step of 0 or infinity
// would be useless for walking along an axis.
TEST_P(TickIntervalTest, IsAFiniteRoundStepThatFitsTheRange) {
  const TTickCase& row = GetParam();
  const double step = TickInterval(row.Range, row.MaxSteps);
  ASSERT_TRUE(std::isfinite(step)) << step;
  ASSERT_GT(step, 0);
  if (std::isfinite(row.Range) && row.Range > 0) {
    // A step count below 1 is treated as 1, so 7 in -3 steps gives 10 just as 7 in 1 step does.
    // The tiny factor allows for rounding in the division.
    EXPECT_LE(row.Range / step, std::max(1, row.MaxSteps) * (1 + 1e-12));
  }
  // A NaN expectation has to be skipped, as NaN equals nothing and the comparison would fail.
  if (!std::isnan(row.Expected)) {
    EXPECT_DOUBLE_EQ(step, row.Expected);
  }
}

// The expected steps are 1, 2 or 5 times a power of ten, the smallest that fits: 65 in 5 steps
// needs at least 13 and gets 20, and 10000 in 4 needs 2500 and gets 5000. Zero, negative and
// non-finite ranges give 1.
INSTANTIATE_TEST_SUITE_P(
    Ranges, TickIntervalTest,
    ::testing::Values(TTickCase{100, 10, 10}, TTickCase{65, 5, 20}, TTickCase{110, 10, 20},
                      TTickCase{3, 4, 1}, TTickCase{0.3, 4, 0.1}, TTickCase{10000, 4, 5000},
                      TTickCase{25, 10, 5}, TTickCase{1, 10, 0.1}, TTickCase{7, 1, 10},
                      TTickCase{7, 0, 10}, TTickCase{7, -3, 10},
                      // Ranges the chart can be handed while it is resized or
                      // fed odd values: none may stall it.
                      TTickCase{0, 10, 1}, TTickCase{-5, 10, 1}, TTickCase{Infinity, 10, 1},
                      TTickCase{-Infinity, 10, 1}, TTickCase{NotANumber, 10, 1},
                      TTickCase{Largest, 10, NotANumber}, TTickCase{Largest, 1, NotANumber},
                      TTickCase{Tiniest, 10, NotANumber}, TTickCase{1e-300, 4, NotANumber}));

struct TTopCase {
  double Largest;
  double Expected;
};
void PrintTo(const TTopCase& row, std::ostream* out) {
  *out << "largest " << row.Largest;
}

class RoundAxisTopTest : public ::testing::TestWithParam<TTopCase> {};

TEST_P(RoundAxisTopTest, LeavesRoomAboveTheData) {
  const TTopCase& row = GetParam();
  const double top = RoundAxisTop(row.Largest);
  ASSERT_TRUE(std::isfinite(top)) << top;
  // No finite top can reach an infinite value, so the bound is asked of finite data only.
  if (std::isfinite(row.Largest)) {
    EXPECT_GE(top, row.Largest);
  }
  if (!std::isnan(row.Expected)) {
    EXPECT_DOUBLE_EQ(top, row.Expected);
  }
}

// A value that is round itself still gets room: 1 leads to 1.2 and 100 to 120. Zero, negative and
// non-finite data fall back to an axis up to 1.
INSTANTIATE_TEST_SUITE_P(Values, RoundAxisTopTest,
                         ::testing::Values(TTopCase{0, 1}, TTopCase{-2, 1}, TTopCase{0.5, 1},
                                           TTopCase{1, 1.2}, TTopCase{3, 4}, TTopCase{12, 15},
                                           TTopCase{100, 120}, TTopCase{9.5, 10},
                                           TTopCase{10000, 12000}, TTopCase{Infinity, 1},
                                           TTopCase{NotANumber, 1}, TTopCase{Largest, NotANumber}));

// The top lies strictly above the size: 9 gives 10, but 10 already gives 20. Non-finite sizes get
// the axis of an empty chart, 10.
TEST(SizeAxisTop, IsARoundTenAboveTheLargestSize) {
  EXPECT_EQ(SizeAxisTop(0), 10);
  EXPECT_EQ(SizeAxisTop(9), 10);
  EXPECT_EQ(SizeAxisTop(10), 20);
  EXPECT_EQ(SizeAxisTop(45), 50);
  EXPECT_EQ(SizeAxisTop(Infinity), 10);
  EXPECT_EQ(SizeAxisTop(NotANumber), 10);
}

}  // namespace
