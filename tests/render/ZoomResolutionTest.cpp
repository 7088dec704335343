// The zoom window's resolutions from the captions of its menu items.
#include <gtest/gtest.h>

#include <ostream>

#include "uNEATMisc.h"
#include "uZoomResolution.h"

namespace {

struct TCaptionCase {
  const char* Caption;
  TZoomResolution Expected;
};
// GoogleTest finds this overload by the argument's type and prints the caption instead of the raw
// bytes of the struct.
void PrintTo(const TCaptionCase& row, std::ostream* out) {
  *out << row.Caption;
}

class ZoomResolutionCaption : public ::testing::TestWithParam<TCaptionCase> {};

// Ampersands are dropped wherever they stand, even inside a number: "1&600x12&00" reads as 1600 by
// 1200.
TEST_P(ZoomResolutionCaption, GivesWidthAndHeight) {
  EXPECT_EQ(ResolutionFromCaption(GetParam().Caption), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Captions, ZoomResolutionCaption,
                         ::testing::Values(TCaptionCase{"640x480", {640, 480}},
                                           TCaptionCase{"&1400x1050", {1400, 1050}},
                                           TCaptionCase{"1&600x12&00", {1600, 1200}}));

// Both sides of the x must be integers and nothing else: an empty side, a second x and spaces
// around the x all fail.
TEST(ZoomResolutionCaption, FailsTheConversionWithoutTwoIntegers) {
  for (const char* caption :
       {"x480", "640x", "640*480", "1024x768x2", "six forty x 480", "640 x 480"})
    EXPECT_THROW(ResolutionFromCaption(caption), EConvertError) << caption;
}

}  // namespace
