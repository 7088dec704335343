// Text forms of floats, integers and booleans in a store.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "uNEATMisc.h"
#include "uStoreTestSupport.h"
#include "uXmlDocument.h"

namespace {

// A number and the text expected for it when the decimal separator is a full stop.
struct TFloatCase {
  double Value;
  const char* Text;
};

class XmlFloatTextTest : public testing::TestWithParam<TFloatCase> {};

// XmlFloatText depends on the global decimal separator, so the test pins it instead of relying on
// what was set before.
TEST_P(XmlFloatTextTest, WritesTheShortestTextOfAtMostFifteenDigits) {
  TDecimalSeparatorPin separator('.');
  EXPECT_EQ(XmlFloatText(GetParam().Value), GetParam().Text);
}

// The cases lie on both sides of each change of form: 0.0001 stays plain and 0.00001 becomes 1E-5,
// while 123456789012345 stays plain and 1e15 becomes 1E15. Minus zero loses its sign. The largest
// double is about 1.7976931348623157E308, which would round to 1.79769313486232E308 and overflow,
// so its last digit is cut instead.
INSTANTIATE_TEST_SUITE_P(
    Forms, XmlFloatTextTest,
    testing::Values(TFloatCase{0, "0"}, TFloatCase{-0.0, "0"}, TFloatCase{2, "2"},
                    TFloatCase{-1.25, "-1.25"}, TFloatCase{0.1, "0.1"}, TFloatCase{100, "100"},
                    TFloatCase{0.0001, "0.0001"}, TFloatCase{0.00012345, "0.00012345"},
                    TFloatCase{0.00001, "1E-5"}, TFloatCase{2.5e-7, "2.5E-7"},
                    TFloatCase{-3.75e-12, "-3.75E-12"}, TFloatCase{1e15, "1E15"},
                    TFloatCase{123456789012345.0, "123456789012345"},
                    TFloatCase{1.0 / 3, "0.333333333333333"},
                    TFloatCase{2.0 / 3, "0.666666666666667"},
                    // Rounded to fifteen digits it reaches 10^15 and so turns to E notation.
                    TFloatCase{999999999999999.9, "1E15"}, TFloatCase{1.5e300, "1.5E300"},
                    TFloatCase{std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
                    // Rounded up, these would read back as infinity.
                    TFloatCase{std::numeric_limits<double>::max(), "1.79769313486231E308"},
                    TFloatCase{-std::numeric_limits<double>::max(), "-1.79769313486231E308"},
                    TFloatCase{1.797693134862315e308, "1.79769313486231E308"},
                    TFloatCase{1.79769313486231e308, "1.79769313486231E308"}));

// The separator applies to the plain form and to the mantissa of the E form. A whole number has
// none.
TEST(XmlFloatText, UsesTheDecimalSeparator) {
  TDecimalSeparatorPin separator(',');
  EXPECT_EQ(XmlFloatText(0.1), "0,1");
  EXPECT_EQ(XmlFloatText(-2.5e-7), "-2,5E-7");
  EXPECT_EQ(XmlFloatText(7), "7");
}

// Falling back to a full stop keeps the text within the two separators that the parsing cases
// below accept.
TEST(XmlFloatText, AnyOtherSeparatorBecomesAFullStop) {
  TDecimalSeparatorPin separator('\'');
  EXPECT_EQ(XmlFloatText(0.5), "0.5");
}

TEST(XmlFloatText, RefusesValuesThatAreNotFinite) {
  for (const double value : {std::nan(""), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()})
    EXPECT_THROW(XmlFloatText(value), EConvertError) << value;
}

// Value counts only when Result is xfpValid, and the other rows fill it with 0.
struct TFloatParseCase {
  const char* Text;
  TXmlFloatParse Result;
  double Value;
};

class ParseXmlFloatTest : public testing::TestWithParam<TFloatParseCase> {};

TEST_P(ParseXmlFloatTest, ReadsEitherSeparatorAndNothingElse) {
  // Starts at a number that no case expects, so a call that reports success without setting it
  // cannot pass, even where the result is 0.
  double value = -99;
  EXPECT_EQ(ParseXmlFloat(GetParam().Text, value), GetParam().Result);
  if (GetParam().Result == TXmlFloatParse::xfpValid) {
    EXPECT_EQ(value, GetParam().Value);
  }
}

constexpr auto Valid = TXmlFloatParse::xfpValid;
constexpr auto Invalid = TXmlFloatParse::xfpInvalid;
constexpr auto NotFinite = TXmlFloatParse::xfpNotFinite;

// Too small and too large are treated differently: 1e-400 is valid and becomes 0, while 1e400 is
// reported as not finite, like nan and INF. White space is accepted around a number but not inside
// it, a second separator makes the text invalid, and hexadecimal is refused.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseXmlFloatTest,
    testing::Values(TFloatParseCase{"0.1", Valid, 0.1}, TFloatParseCase{"0,1", Valid, 0.1},
                    TFloatParseCase{"-1,25E-3", Valid, -1.25e-3},
                    TFloatParseCase{"1E15", Valid, 1e15}, TFloatParseCase{"2.5e-7", Valid, 2.5e-7},
                    TFloatParseCase{"+3", Valid, 3}, TFloatParseCase{" 42 ", Valid, 42},
                    TFloatParseCase{".5", Valid, 0.5}, TFloatParseCase{"1e-400", Valid, 0},
                    TFloatParseCase{"1,5,2", Invalid, 0}, TFloatParseCase{"1.5.2", Invalid, 0},
                    TFloatParseCase{"", Invalid, 0}, TFloatParseCase{"abc", Invalid, 0},
                    TFloatParseCase{"1e", Invalid, 0}, TFloatParseCase{"0x10", Invalid, 0},
                    TFloatParseCase{"1 000", Invalid, 0}, TFloatParseCase{"nan", NotFinite, 0},
                    TFloatParseCase{"INF", NotFinite, 0},
                    TFloatParseCase{"-Infinity", NotFinite, 0},
                    TFloatParseCase{"1e400", NotFinite, 0},
                    TFloatParseCase{"-2,5E999", NotFinite, 0}));

// The range is that of a 32-bit int: 2147483647 is read, and one more gives nullopt instead of
// wrapping. The whole text has to be an integer, so 12abc does not yield 12, and even 1.0 is
// refused.
TEST(XmlIntegers, ChildValuesAreLenientAboutWhiteSpaceOnly) {
  EXPECT_EQ(ParseXmlInteger(" 12 "), 12);
  EXPECT_EQ(ParseXmlInteger("-3"), -3);
  EXPECT_EQ(ParseXmlInteger("+4"), 4);
  EXPECT_EQ(ParseXmlInteger("2147483647"), 2147483647);
  for (const char* text : {"", "2147483648", "1.0", "1e3", "12abc", "+-1", "0x1F"})
    EXPECT_EQ(ParseXmlInteger(text), std::nullopt) << text;
}

// Unlike ParseXmlInteger, this conversion does not accept white space around the number, and it
// throws instead of returning nullopt. The message quotes the text unchanged, so the blank in " 5"
// can be seen.
TEST(XmlIntegers, StrictConversionNamesTheText) {
  EXPECT_EQ(StrictXmlInteger("-17"), -17);
  for (const char* text : {"", " 5", "5 ", "five", "9999999999"}) {
    try {
      StrictXmlInteger(text);
      ADD_FAILURE() << "accepted '" << text << "'";
    } catch (const EConvertError& error) {
      EXPECT_EQ(std::string(error.what()),
                "'" + std::string(text) + "' is not a valid integer value");
    }
  }
}

// Case does not matter, and neither do the letters after the first. Text that starts with anything
// but t, y, f or n gives nullopt, and that includes 1 and 0.
TEST(XmlBooleans, FollowTheFirstLetter) {
  EXPECT_EQ(XmlBoolText(true), "True");
  EXPECT_EQ(XmlBoolText(false), "False");
  for (const char* text : {"True", "TRUE", "true", "t", "Yes", "y"})
    EXPECT_EQ(ParseXmlBool(text), true) << text;
  for (const char* text : {"False", "FALSE", "f", "No", "n"})
    EXPECT_EQ(ParseXmlBool(text), false) << text;
  for (const char* text : {"", "1", "0", "maybe", "-"})
    EXPECT_EQ(ParseXmlBool(text), std::nullopt) << text;
}

}  // namespace
