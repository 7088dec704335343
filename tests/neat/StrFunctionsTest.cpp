// Text helpers and the program's formatter.
#include <gtest/gtest.h>

#include "uNEATMisc.h"
#include "uNEATStrFunctions.h"

namespace {

// Pins the exact results of the text helpers and of Format, down to rounding, padding and the
// errors for mismatched arguments. The decimal separator outlives a test, so the fixture sets it
// to '.' before and after each one; a test can then switch to ',' without changing what the next
// one sees.
class StrFunctionsTest : public ::testing::Test {
 protected:
  void SetUp() override { SetDecimalSeparator('.'); }
  void TearDown() override { SetDecimalSeparator('.'); }
};

TEST_F(StrFunctionsTest, TextBeforeAndAfter) {
  struct TCase {
    const char* Separator;
    const char* Source;
    const char* Before;
    const char* After;
  };
  // The split is at the first separator, so "a--b--c" gives "a" and "b--c". Without a separator
  // both parts are empty: TextBefore does not fall back to the whole source.
  const TCase cases[] = {
      {"x", "1024x768", "1024", "768"}, {"x", "800 600", "", ""},  {"x", "x768", "", "768"},
      {"x", "1024x", "1024", ""},       {"--", "a--b--c", "a", "b--c"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(TextBefore(c.Separator, c.Source), c.Before) << c.Source;
    EXPECT_EQ(TextAfter(c.Separator, c.Source), c.After) << c.Source;
  }
}

TEST_F(StrFunctionsTest, ReplaceAll) {
  EXPECT_EQ(ReplaceAll("&", "", "&800x600"), "800x600");
  EXPECT_EQ(ReplaceAll("a", "aa", "banana"), "baanaanaa");  // replaced text is not searched again
  // An empty search text matches nowhere and leaves the source as it is.
  EXPECT_EQ(ReplaceAll("", "x", "abc"), "abc");
}

TEST_F(StrFunctionsTest, FormatTabbedReplacesEveryBar) {
  EXPECT_EQ(FormatTabbed("%d|%f|%f", 3, 0.5, 1.0), "3\t0.50\t1.00");
  // Bars are replaced after the arguments are filled in, so the one inside "a|b" becomes a tab
  // too.
  EXPECT_EQ(FormatTabbed("%s|x", "a|b"), "a\tb\tx");
}

TEST_F(StrFunctionsTest, FormatConventions) {
  EXPECT_EQ(Format("%f", -1.266), "-1.27");
  EXPECT_EQ(Format("%.3f|%5d|%-4s|%03d|%%", 2.5, 42, "ab", 7), "2.500|   42|ab  |007|%");
  EXPECT_EQ(Format("%x", 255), "FF");
  SetDecimalSeparator(',');
  EXPECT_EQ(Format("Value=%f", 0.5), "Value=0,50");
  EXPECT_EQ(FormatFixed(12.3456, 1), "12,3");
}

TEST_F(StrFunctionsTest, FormatMismatchesAreConversionErrors) {
  EXPECT_THROW(Format("%d", 1.5), EConvertError);
  // An integer is not converted for %f.
  EXPECT_THROW(Format("%f", 3), EConvertError);
  EXPECT_THROW(Format("%d"), EConvertError);
  EXPECT_THROW(Format("100%"), EConvertError);
}

TEST_F(StrFunctionsTest, IfThenStr) {
  EXPECT_EQ(IfThenStr(true, "yes", "no"), "yes");
  EXPECT_EQ(IfThenStr(false, "yes", "no"), "no");
}

}  // namespace
