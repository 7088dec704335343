// The network drawing as SVG: the elements a drawing makes, with the
// geometry and colours of the windows' canvas, as well-formed XML; and the
// escaping of texts from the user's files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "uDrawGenotype.h"
#include "uDrawingNetworks.h"
#include "uGenotypeText.h"
#include "uNEATStrFunctions.h"
#include "uSvgGenotypeCanvas.h"
#include "uXmlDocument.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// The elements of the drawing named Kind, each as "attribute=value ..." in
// document order.
std::vector<std::string> ElementsOf(const std::string& svg, const std::string& kind) {
  // Parsing the drawing, rather than searching its text, frees the expected values from line
  // breaks and indentation. Only direct children of the root are looked at, so an element moved
  // into a group would vanish from these lists.
  TXmlDocument document;
  document.LoadFromText(svg, "drawing.svg");
  std::vector<std::string> elements;
  for (const TXmlNode& child : document.Root().Children()) {
    if (child.Name() != kind) continue;
    std::string element;
    for (int i = 0; i < child.AttributeCount(); ++i) {
      if (i > 0) element += ' ';
      element += child.AttributeName(i);
      element += '=';
      element += child.AttributeValue(i);
    }
    // Text content comes last and in quotes, as in "x=158 y=24 ... '0'". Elements without text,
    // such as lines and ellipses, get no empty quotes, so their expected strings end at the last
    // attribute.
    if (!child.Value().empty()) {
      element += " '";
      element += child.Value();
      element += "'";
    }
    elements.push_back(element);
  }
  return elements;
}

// The decimal separator is set before each test because the networks here write their weights with
// a point, as in -2.7 and 0.5.
class SvgGenotypeCanvasTest : public ::testing::Test {
 protected:
  void SetUp() override { SetDecimalSeparator('.'); }
  TTestPopulation Population;
};

// Weight -2.7 gives stroke width 3, and weight 0 still gives a line of width 1. The first node's
// circle has radius 4.5 and a stroke of 1, so it reaches 5 from its centre at 153: from 148 to
// 158, exactly the 10-pixel box. Its number starts at that right edge, x=158.
TEST_F(SvgGenotypeCanvasTest, DrawsLinksAndNodesWithTheWindowsGeometry) {
  auto genotype = GenotypeFromText(Population, SmallNetwork);
  // An "I" line makes a plain input, so the bias is marked by hand. It turns node 0 yellow while
  // node 1 keeps the blue of other inputs.
  genotype->FindNode(0)->IsBias = true;
  TSvgGenotypeCanvas canvas(441, 241);
  DrawGenotype(*genotype, canvas, true, false, false, false);
  const std::string svg = canvas.Document("A <small> network");

  // Inputs at canvas x 153 and 286, the output at 220; lines through the
  // pixel centres, as wide as their weight.
  EXPECT_THAT(ElementsOf(svg, "line"),
              ElementsAre("x1=153.5 y1=20.5 x2=220.5 y2=220.5 stroke=#ff0000 stroke-width=3",
                          "x1=286.5 y1=20.5 x2=220.5 y2=220.5 stroke=#ff0000 stroke-width=1"));
  // Each node inside its 10-pixel box (the box's right and bottom edges
  // outside it), in the colours of its kind.
  EXPECT_THAT(ElementsOf(svg, "ellipse"),
              ElementsAre("cx=153 cy=20 rx=4.5 ry=4.5 fill=#ffff00 stroke=#000000 stroke-width=1",
                          "cx=286 cy=20 rx=4.5 ry=4.5 fill=#0000ff stroke=#000000 stroke-width=1",
                          "cx=220 cy=220 rx=4.5 ry=4.5 fill=#008000 stroke=#000000 "
                          "stroke-width=1"));
  // Node numbers right of and above each node, stretched to their box.
  EXPECT_THAT(ElementsOf(svg, "text"),
              ElementsAre("x=158 y=24 textLength=6 lengthAdjust=spacingAndGlyphs '0'",
                          "x=291 y=24 textLength=6 lengthAdjust=spacingAndGlyphs '1'",
                          "x=225 y=224 textLength=6 lengthAdjust=spacingAndGlyphs '2'"));
  // Unescaped, "<small>" would open an element inside the title that is never closed, and the
  // document would no longer be well-formed.
  EXPECT_THAT(svg, HasSubstr("<title>A &lt;small&gt; network</title>"));
  EXPECT_THAT(svg, HasSubstr("width=\"441\" height=\"241\" viewBox=\"0 0 441 241\""));
}

// Link 1 runs from node 1 to itself and cannot be a line between two points, so it becomes an
// unfilled ellipse. With the two nodes that makes three ellipses. The loop comes first in the
// document, so the nodes are painted over it.
TEST_F(SvgGenotypeCanvasTest, ASelfLinkIsAnOutlineAndLabelsSitOnTheBrush) {
  auto genotype = GenotypeFromText(Population, R"(
    I 0
    O 1
    C 0 : 0 -> 1 1
    C 1 : 1 -> 1 0.5
  )");
  TSvgGenotypeCanvas canvas(441, 241);
  DrawGenotype(*genotype, canvas, false, true, false, false);
  const std::string svg = canvas.Document("loop");
  const std::vector<std::string> ellipses = ElementsOf(svg, "ellipse");
  // This has to end the test on a mismatch, since front() on an empty list is undefined.
  ASSERT_EQ(ellipses.size(), 3u);
  EXPECT_THAT(ellipses.front(), HasSubstr("fill=none"));
  // The background, then a white box under each of the two link numbers.
  EXPECT_THAT(ElementsOf(svg, "rect"),
              ElementsAre("x=0 y=0 width=441 height=241 fill=#ffffff", testing::StartsWith("x="),
                          testing::StartsWith("x=")));
  // Node numbers are switched off in this drawing, so the two texts are the link numbers alone.
  EXPECT_EQ(ElementsOf(svg, "text").size(), 2u);
}

// The second text is five bytes long but holds two characters, one of two bytes and one of three.
// At 6 per character its width is 12, the same as for "12"; counting bytes would give 30.
TEST(SvgTextExtentTest, CountsCharactersNotBytes) {
  const TSvgGenotypeCanvas canvas(10, 10);
  EXPECT_EQ(canvas.TextExtent("12"), (TCanvasSize{12, TSvgGenotypeCanvas::LineHeight}));
  EXPECT_EQ(canvas.TextExtent("\xC3\xA4\xE2\x86\x92"),
            (TCanvasSize{12, TSvgGenotypeCanvas::LineHeight}));
  EXPECT_EQ(canvas.TextExtent("").Width, 0);
}

// Text and Escaped are std::string, not C strings, because the NulByte case has to carry a zero
// byte in its middle.
struct TEscapeCase {
  const char* Name;
  std::string Text;
  std::string Escaped;
};

class XmlEscapedTest : public ::testing::TestWithParam<TEscapeCase> {};

TEST_P(XmlEscapedTest, GivesTextThatXmlAndHtmlTakeAsItIs) {
  EXPECT_EQ(XmlEscaped(GetParam().Text), GetParam().Escaped);
}

// U+FFFD, the replacement character, in UTF-8.
const std::string Replacement = "\xEF\xBF\xBD";

// Each byte that belongs to no valid sequence is replaced on its own: the truncated arrow gives
// two replacements, the surrogate three and the value beyond Unicode four. The control character
// literal is split after \x01 because the hex escape would otherwise take the following "b" as
// another digit.
INSTANTIATE_TEST_SUITE_P(
    Texts, XmlEscapedTest,
    ::testing::Values(TEscapeCase{"Plain", "Grey rings 2", "Grey rings 2"},
                      TEscapeCase{"Markup", "<b>\"A\" & 'B'</b>",
                                  "&lt;b&gt;&quot;A&quot; &amp; &#39;B&#39;&lt;/b&gt;"},
                      TEscapeCase{"Utf8KeptWhole", "Sp\xC3\xA4te \xE2\x86\x92 \xF0\x9F\x8C\x80",
                                  "Sp\xC3\xA4te \xE2\x86\x92 \xF0\x9F\x8C\x80"},
                      TEscapeCase{"ControlCharacters",
                                  std::string("a\x01"
                                              "b\x1B[2Jc\x7F",
                                              9),
                                  "a" + Replacement + "b" + Replacement + "[2Jc" + Replacement},
                      TEscapeCase{"LineBreaksAndTabsKept", "a\tb\nc", "a\tb\nc"},
                      TEscapeCase{"NulByte", std::string("a\0b", 3), "a" + Replacement + "b"},
                      TEscapeCase{"Windows1252Byte", "caf\xE9!", "caf" + Replacement + "!"},
                      TEscapeCase{"TruncatedSequence", "\xE2\x86", Replacement + Replacement},
                      TEscapeCase{"OverlongSlash", "\xC0\xAF", Replacement + Replacement},
                      TEscapeCase{"Surrogate", "\xED\xA0\x80",
                                  Replacement + Replacement + Replacement},
                      TEscapeCase{"BeyondUnicode", "\xF4\x90\x80\x80",
                                  Replacement + Replacement + Replacement + Replacement}),
    [](const auto& test) { return test.param.Name; });

}  // namespace
