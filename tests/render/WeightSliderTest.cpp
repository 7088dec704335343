// Link weights and slider positions: the cut to two decimals, the limits,
// the way back and the caption beside a slider.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "uNEATMisc.h"
#include "uNEATStrFunctions.h"
#include "uWeightSlider.h"

namespace {

struct TPositionCase {
  // Positions count hundredths: 0.567 is 56.7 steps and is cut to 56, while -1.234 gives -123 and
  // not the -124 of rounding down.
  double Weight;
  int Position;
};

class LinkSliderPositionTable : public ::testing::TestWithParam<TPositionCase> {};

TEST_P(LinkSliderPositionTable, CutsTowardZeroToTwoDecimalsWithinTheRange) {
  EXPECT_EQ(LinkSliderPosition(GetParam().Weight), GetParam().Position)
      << "weight " << GetParam().Weight;
}

INSTANTIATE_TEST_SUITE_P(
    Weights, LinkSliderPositionTable,
    ::testing::Values(TPositionCase{0.567, 56}, TPositionCase{-1.234, -123},
                      TPositionCase{0.004, 0}, TPositionCase{-0.009, 0}, TPositionCase{0, 0},
                      TPositionCase{0.01, 1}, TPositionCase{-0.01, -1},
                      // Products that fall a hair short of a whole position.
                      TPositionCase{0.29, 29}, TPositionCase{0.57, 57}, TPositionCase{-2.01, -201},
                      TPositionCase{1.13, 113}, TPositionCase{-0.58, -58},
                      // A hair below a position that is no rounding error still cuts down.
                      TPositionCase{0.2899, 28}, TPositionCase{-0.5799, -57},
                      TPositionCase{3.0, 300}, TPositionCase{3.004, 300}, TPositionCase{4.2, 300},
                      TPositionCase{-4.2, -300}, TPositionCase{1e300, 300},
                      TPositionCase{-std::numeric_limits<double>::infinity(), -300},
                      TPositionCase{std::numeric_limits<double>::infinity(), 300}));

// Covers both limits and every step between, so setting a weight from the slider and reading it
// back cannot move the slider.
TEST(LinkSliderPositionTest, EveryPositionComesBackFromItsWeight) {
  for (int position = -LinkSliderLimit; position <= LinkSliderLimit; ++position)
    EXPECT_EQ(LinkSliderPosition(LinkWeightOfPosition(position)), position);
}

// Compared exactly: position 57 + 10 must give the very double that the literal 0.67 stands for,
// without a trace of summed steps.
TEST(LinkSliderPositionTest, OneStepIsOneHundredthAndAPageOneTenth) {
  EXPECT_EQ(LinkWeightOfPosition(LinkSliderSingleStep), 0.01);
  EXPECT_EQ(LinkWeightOfPosition(LinkSliderPageStep), 0.10);
  EXPECT_EQ(LinkWeightOfPosition(57 + LinkSliderPageStep), 0.67);
  EXPECT_EQ(LinkWeightOfPosition(LinkSliderLimit), 3.0);
  EXPECT_EQ(LinkWeightOfPosition(-LinkSliderLimit), -3.0);
}

// NaN compares false with both limits, so limiting the range cannot catch it as it does an
// infinity.
TEST(LinkSliderPositionTest, RejectsAWeightThatIsNotANumber) {
  EXPECT_THROW(LinkSliderPosition(std::numeric_limits<double>::quiet_NaN()), EConvertError);
}

struct TCaptionCase {
  int Position;
  char Separator;
  const char* Caption;
};

class LinkWeightCaptionTable : public ::testing::TestWithParam<TCaptionCase> {
 protected:
  // The separator is global state. Resetting it here also covers a failed case, so the comma row
  // cannot affect later tests.
  void TearDown() override { SetDecimalSeparator('.'); }
};

TEST_P(LinkWeightCaptionTable, ShowsTheWeightWithTwoDecimals) {
  SetDecimalSeparator(GetParam().Separator);
  EXPECT_EQ(LinkWeightCaption(GetParam().Position), GetParam().Caption);
}

// Position -1 checks that the minus sign survives although the whole part is 0; 29 and 57 are
// positions whose weights have no exact binary form.
INSTANTIATE_TEST_SUITE_P(
    Positions, LinkWeightCaptionTable,
    ::testing::Values(TCaptionCase{-125, '.', "-1.25"}, TCaptionCase{0, '.', "0.00"},
                      TCaptionCase{29, '.', "0.29"}, TCaptionCase{-1, '.', "-0.01"},
                      TCaptionCase{300, '.', "3.00"}, TCaptionCase{-300, '.', "-3.00"},
                      TCaptionCase{57, ',', "0,57"}));

}  // namespace
