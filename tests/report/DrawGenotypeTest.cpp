// The network diagram: layout, the canvas calls of a whole drawing, jitter
// and the errors for links to missing nodes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "uDrawGenotype.h"
#include "uDrawingNetworks.h"
#include "uGenotypeText.h"
#include "uNEATMisc.h"
#include "uNEATRandom.h"
#include "uNEATStrFunctions.h"
#include "uNeatClasses.h"
#include "uRecordingCanvas.h"

namespace {

using ::testing::ElementsAreArray;

// Both lists are in node order: the layer position that goes in and the horizontal position that
// must come out.
struct TLayoutCase {
  const char* Name;
  std::vector<double> YPositions;
  int MaxNodeDepth;
  std::vector<double> ExpectedXPositions;
};

class LayoutTest : public ::testing::TestWithParam<TLayoutCase> {};

TEST_P(LayoutTest, PlacesEveryLayerEvenlyInListOrder) {
  const TLayoutCase& c = GetParam();
  std::vector<TLayoutNode> nodes;
  // Stale positions must not survive the layout.
  for (double yPos : c.YPositions) nodes.push_back({yPos, 999.0});
  // The last argument is the jitter, off here so that the positions can be compared with exact
  // numbers.
  LayoutNodes(nodes, c.MaxNodeDepth, false);
  // Ends the test on a length mismatch, before the loop would read past the expected list.
  ASSERT_EQ(nodes.size(), c.ExpectedXPositions.size());
  for (std::size_t i = 0; i < nodes.size(); ++i)
    EXPECT_NEAR(nodes[i].XPos, c.ExpectedXPositions[i], 1e-9) << "node " << i;
}

// The first of two nodes in a layer. A layer of n nodes puts its k-th at k * 400 / (n + 1): one
// node lands at 200, two at 133.33 and 266.67, three at 100, 200 and 300.
constexpr double Third = 400.0 / 3;

// The depth is how many layers get laid out. In the interleaved case the three nodes at 0 get 100,
// 200 and 300 and the two at 100 get a third and two thirds of 400, each in list order, although
// the layers alternate in the list.
INSTANTIATE_TEST_SUITE_P(
    Layouts, LayoutTest,
    ::testing::Values(
        TLayoutCase{
            "ThreeInputsOneHiddenOneOutput", {0, 0, 0, 50, 100}, 3, {100, 200, 300, 200, 200}},
        TLayoutCase{"LayersInterleavedInTheList",
                    {0, 100, 0, 100, 0},
                    2,
                    {100, Third, 200, 2 * Third, 300}},
        TLayoutCase{"DepthZeroLeavesEveryNodeAtZero", {0, 50, 100}, 0, {0, 0, 0}},
        // Too small a depth: the output layer is never reached.
        TLayoutCase{"DepthBelowTheLayerCount", {0, 50, 100}, 2, {200, 200, 0}},
        // Too large a depth lays the output layer out again.
        TLayoutCase{"DepthAboveTheLayerCount", {0, 50, 100, 100}, 6, {200, 200, Third, 2 * Third}},
        // Positions no layer search can reach keep 0.
        TLayoutCase{"PositionsOutsideZeroToHundred", {-5, 0, 150, 100}, 3, {0, 200, 0, 200}},
        TLayoutCase{"NoNodes", {}, 3, {}}),
    [](const auto& testCase) { return std::string(testCase.param.Name); });

// The margin of 20 is added after the truncation: -0.9 becomes 0 and gives 20, whereas truncating
// 19.1 would give 19. The layer position is doubled before it is truncated: 0.7 becomes 1.4, then
// 1, and gives 21.
TEST(ScreenMappingTest, TruncatesTowardZeroAndDoublesTheLayerPosition) {
  EXPECT_EQ(ScreenX(0), 20);
  EXPECT_EQ(ScreenX(133.9), 153);
  EXPECT_EQ(ScreenX(-0.9), 20);
  EXPECT_EQ(ScreenX(-1.5), 19);
  EXPECT_EQ(ScreenY(0.7), 21);
  EXPECT_EQ(ScreenY(100), 220);
  EXPECT_EQ(ScreenY(-0.2), 20);
}

// Converting such a value to an integer directly would be undefined behaviour in C++, so an
// exception is expected, for NaN too.
TEST(ScreenMappingTest, RejectsPositionsBeyondTheIntegerRange) {
  EXPECT_THROW(ScreenX(1e300), EConvertError);
  EXPECT_THROW(ScreenY(-1e10), EConvertError);
  EXPECT_THROW(ScreenX(std::numeric_limits<double>::quiet_NaN()), EConvertError);
}

class DrawGenotypeTest : public ::testing::Test {
 protected:
  // The separator is global state that one test below changes, so each test sets its own starting
  // point.
  void SetUp() override { SetDecimalSeparator('.'); }

  // In these texts I, H and O start an input, a hidden node and an output. C starts a link with
  // its number, tail, head and weight, and "off" disables it. The number after a hidden node's
  // function is its layer position.
  std::unique_ptr<TGenotype> Make(std::string_view text) {
    return GenotypeFromText(Population, text);
  }

  TTestPopulation Population;
  TRecordingCanvas Canvas;
};

TEST_F(DrawGenotypeTest, LayoutExampleLandsOnTheCanvasAndInTheGenotype) {
  auto genotype = Make(R"(
    I 0
    I 1
    I 2
    H 3 Sigmoid 50
    O 4
    depth 3
  )");
  // The four flags are node numbers, link numbers, values and jitter, in this order.
  DrawGenotype(*genotype, Canvas, false, false, false, false);

  std::vector<double> xPositions;
  // Drawing also writes the layout back into the nodes, so the positions can be read from the
  // genotype afterwards.
  for (const TNode* node : genotype->NodeList) xPositions.push_back(node->XPos);
  EXPECT_THAT(xPositions, ElementsAreArray({100.0, 200.0, 300.0, 200.0, 200.0}));
  // Centres (120, 20), (220, 20), (320, 20), (220, 120) and (220, 220).
  EXPECT_THAT(Canvas.CallsOf("ellipse"), ElementsAreArray({
                                             "ellipse 115,15 125,25",
                                             "ellipse 215,15 225,25",
                                             "ellipse 315,15 325,25",
                                             "ellipse 215,115 225,125",
                                             "ellipse 215,215 225,225",
                                         }));
  // White follows each circle as a reset. Inputs are blue and the output green, and the hidden
  // node is white itself, so its pair reads white, white.
  EXPECT_THAT(Canvas.CallsOf("brush"), ElementsAreArray({
                                           "brush blue",
                                           "brush white",
                                           "brush blue",
                                           "brush white",
                                           "brush blue",
                                           "brush white",
                                           "brush white",
                                           "brush white",
                                           "brush green",
                                           "brush white",
                                       }));
}

TEST_F(DrawGenotypeTest, WholeDrawingWithEveryLabel) {
  auto genotype = Make(SmallNetwork);
  // The bias flag wins over the input colour: this node is drawn yellow, the other input blue.
  genotype->FindNode(0)->IsBias = true;
  // Each pair holds the current value and the old one. They differ for the output, so a swapped
  // order of the two labels would show.
  const double values[3][2] = {{1, 1}, {0.25, 0.25}, {0.5, -1}};
  for (int id = 0; id < 3; ++id) {
    genotype->FindNode(id)->Value = values[id][0];
    genotype->FindNode(id)->OldValue = values[id][1];
  }
  // Links come before nodes, so circles cover the line ends. Link 0 runs from (153, 20) to (220,
  // 220), so its middle is (186, 120), where the weight goes; the number goes 6 pixels further
  // left and up. A node's labels start at the right edge of its circle, 13 pixels apart.
  DrawGenotype(*genotype, Canvas, true, true, true, false);

  // Inputs at x 133.33 and 266.67 (canvas 153 and 286), the output at 200 (220).
  EXPECT_THAT(Canvas.Calls, ElementsAreArray({
                                "fill 0,0 441,241",
                                // link 0: weight -2.7
                                "pen red",
                                "width 3",
                                "move 153,20",
                                "line 220,220",
                                "text 180,114 0",
                                "text 186,120 -2.70",
                                "width 1",
                                "pen black",
                                "solid",
                                // link 1: weight 0
                                "pen red",
                                "width 1",
                                "move 286,20",
                                "line 220,220",
                                "text 247,114 1",
                                "text 253,120 0.00",
                                "width 1",
                                "pen black",
                                "solid",
                                // node 0
                                "brush yellow",
                                "ellipse 148,15 158,25",
                                "brush white",
                                "text 158,15 0",
                                "text 158,28 1.00",
                                "text 158,41 1.00",
                                // node 1
                                "brush blue",
                                "ellipse 281,15 291,25",
                                "brush white",
                                "text 291,15 1",
                                "text 291,28 0.25",
                                "text 291,41 0.25",
                                // node 2
                                "brush green",
                                "ellipse 215,215 225,225",
                                "brush white",
                                "text 225,215 2",
                                "text 225,228 0.50",
                                "text 225,241 -1.00",
                            }));
}

struct TLabelCase {
  bool ShowNodeNumbers;
  bool ShowConnectNumbers;
  bool ShowValues;
  std::vector<std::string> ExpectedTexts;
};

class LabelTest : public DrawGenotypeTest, public ::testing::WithParamInterface<TLabelCase> {};

TEST_P(LabelTest, ShowsOnlyTheChosenLabels) {
  const TLabelCase& c = GetParam();
  auto genotype = Make(R"(
    I 0
    O 1
    C 5 : 0 -> 1 1.25
  )");
  // Four values that do not all agree tell the current value from the old one in the expected
  // texts.
  genotype->FindNode(1)->Value = 0.5;
  genotype->FindNode(1)->OldValue = -1;
  genotype->FindNode(0)->Value = 0;
  genotype->FindNode(0)->OldValue = 0;
  DrawGenotype(*genotype, Canvas, c.ShowNodeNumbers, c.ShowConnectNumbers, c.ShowValues, false);
  // Compares the full list in drawing order, so a label too many fails as well as one missing.
  EXPECT_THAT(Canvas.CallsOf("text"), ElementsAreArray(c.ExpectedTexts));
}

// Labels keep their places when others are hidden: with node numbers off, a node's values still
// start at 28 and leave the number's line at 15 empty, and the weight stays on the middle of the
// link.
INSTANTIATE_TEST_SUITE_P(
    Flags, LabelTest,
    ::testing::Values(TLabelCase{false, false, false, {}},
                      // What God Mode shows.
                      TLabelCase{false, true, false, {"text 214,114 5"}},
                      TLabelCase{true, false, false, {"text 225,15 0", "text 225,215 1"}},
                      TLabelCase{false,
                                 false,
                                 true,
                                 {"text 220,120 1.25", "text 225,28 0.00", "text 225,41 0.00",
                                  "text 225,228 0.50", "text 225,241 -1.00"}}));

TEST_F(DrawGenotypeTest, ValuesUseTheDecimalSeparator) {
  SetDecimalSeparator(',');
  // The network text keeps its point although the separator is a comma by now: the setting affects
  // the labels, not the reading of the network.
  auto genotype = Make("I 0\nO 1\nC 0 : 0 -> 1 -0.5\n");
  DrawGenotype(*genotype, Canvas, false, false, true, false);
  EXPECT_EQ(Canvas.CallsOf("text").front(), "text 220,120 -0,50");
  // The separator outlives this test, and tests outside this fixture do not reset it.
  SetDecimalSeparator('.');
}

struct TPenCase {
  double Weight;
  const char* Colour;
  const char* Width;
};

class PenTest : public DrawGenotypeTest, public ::testing::WithParamInterface<TPenCase> {};

TEST_P(PenTest, ColourFollowsTheSignAndWidthTheSize) {
  auto genotype = Make("I 0\nO 1\nC 0 : 0 -> 1 1\n");
  // Set directly on the link, so that a weight such as 1e-9 reaches the drawing without passing
  // through text.
  genotype->ConnectList[0]->Weight = GetParam().Weight;
  DrawGenotype(*genotype, Canvas, false, false, false, false);
  // The first call is the background fill, so the first link's colour and width are at 1 and 2.
  // The size check guards both reads.
  ASSERT_GE(Canvas.Calls.size(), 3u);
  EXPECT_EQ(Canvas.Calls[1], std::string("pen ") + GetParam().Colour);
  EXPECT_EQ(Canvas.Calls[2], std::string("width ") + GetParam().Width);
}

// The width is 1 plus the size of the weight without its fraction: -2.7 gives 3, 0.99 gives 1 and
// 3 gives 4. Zero counts as red, while the smallest positive weight is already blue.
INSTANTIATE_TEST_SUITE_P(Weights, PenTest,
                         ::testing::Values(TPenCase{-2.7, "red", "3"}, TPenCase{0, "red", "1"},
                                           TPenCase{1e-9, "blue", "1"}, TPenCase{0.99, "blue", "1"},
                                           TPenCase{3, "blue", "4"}, TPenCase{-1, "red", "2"}));

TEST_F(DrawGenotypeTest, JitterMovesOnlyTheInnerLayersByDrawsOfTheGenerator) {
  // Four layers; the two inner ones each hold two nodes.
  const char* network = R"(
    I 0
    H 1 Sigmoid 30
    H 2 Sigmoid 30
    H 3 Sigmoid 60
    H 4 Sigmoid 60
    O 5
  )";
  // Some of these seeds lie above the signed 32-bit range, so a sign error in the seed would show.
  for (std::uint32_t seed : {1u, 2u, 77u, 1024u, 0xDEADBEEFu, 4000000000u}) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    auto genotype = Make(network);
    // Seeds the global generator that the drawing uses. The network is made first, so that making
    // it cannot use up draws.
    TSeededRandom seeded(seed);
    DrawGenotype(*genotype, Canvas, false, false, false, true);

    // A second generator with the same seed predicts each offset independently of the global one.
    TRandomGenerator expected;
    expected.SetSeed(seed);
    // The positions without jitter: single nodes in the middle, pairs at a third and two thirds.
    const double plain[] = {200, Third, 2 * Third, Third, 2 * Third, 200};
    for (int id = 0; id < 6; ++id) {
      const bool inner = id >= 1 && id <= 4;
      // NextInt(30) gives 0 to 29, so an offset lies between -15 and 14. The draws are taken in
      // node order, as the drawing must do for the positions to match.
      const double offset = inner ? expected.NextInt(30) - 15 : 0;
      EXPECT_GE(offset, -15);
      EXPECT_LE(offset, 14);
      EXPECT_DOUBLE_EQ(genotype->FindNode(id)->XPos, plain[id] + offset) << "node " << id;
    }
    // The generators agree only after equally many draws. An extra draw for the input or the
    // output would leave the positions right but shift whatever is drawn from the generator next.
    EXPECT_EQ(RandomGenerator.Seed(), expected.Seed()) << "one draw per inner node";
  }
}

TEST_F(DrawGenotypeTest, WithoutJitterNothingIsDrawnFromTheGenerator) {
  auto genotype = Make("I 0\nH 1\nO 2\n");
  TSeededRandom seeded(99);
  DrawGenotype(*genotype, Canvas, false, false, false, false);
  // An unchanged seed shows that a drawing without jitter does not disturb other users of the
  // generator.
  EXPECT_EQ(RandomGenerator.Seed(), 99u);
}

TEST_F(DrawGenotypeTest, SelfLinkIsALoopAtTheNodesLeftWithItsNumberBesideIt) {
  auto genotype = Make(R"(
    I 0
    O 1
    C 0 : 0 -> 1 0.5
    C 4 : 1 -> 1 -2.2
  )");
  DrawGenotype(*genotype, Canvas, false, true, false, false);
  // The output is at (220, 220); the loop passes through its centre.
  const auto first = std::find(Canvas.Calls.begin(), Canvas.Calls.end(), "text 214,114 0");
  // Needed before the iterator is used: the range below starts one past it.
  ASSERT_NE(first, Canvas.Calls.end());
  // The ten calls are the three pen resets that end link 0 and the seven of the loop. The loop's
  // box is 14 pixels wide and high, with its right edge at the node's centre, x 220, and its
  // number to the left of the box.
  EXPECT_THAT(std::vector<std::string>(first + 1, first + 11), ElementsAreArray({
                                                                   "width 1",
                                                                   "pen black",
                                                                   "solid",
                                                                   // link 4
                                                                   "pen red",
                                                                   "width 3",
                                                                   "outline 206,213 220,227",
                                                                   "text 198,214 4",
                                                                   "width 1",
                                                                   "pen black",
                                                                   "solid",
                                                               }));
  // The one line belongs to the ordinary link 0 -> 1.
  EXPECT_EQ(Canvas.CallsOf("line").size(), 1u) << "no line for the loop";
}

TEST_F(DrawGenotypeTest, LoopsOfEveryNodeKindAreDrawnWithTheLinksPen) {
  auto genotype = Make(R"(
    I 0
    H 1 Sigmoid 50
    O 2
    C 0 : 0 -> 0 1.5
    C 1 : 1 -> 1 0.25
    C 2 : 2 -> 2 -0.5 off
  )");
  DrawGenotype(*genotype, Canvas, false, false, false, false);
  EXPECT_THAT(Canvas.CallsOf("outline"),
              ElementsAreArray({"outline 206,13 220,27", "outline 206,113 220,127"}))
      << "the disabled loop is not drawn";
  // Each drawn loop sets its own width and then resets it to 1: weight 1.5 gives 2 and 1, weight
  // 0.25 gives 1 and 1. The disabled loop adds nothing, not even a reset.
  EXPECT_THAT(Canvas.CallsOf("width"),
              ElementsAreArray({"width 2", "width 1", "width 1", "width 1"}));
  EXPECT_TRUE(Canvas.CallsOf("line").empty());
}

// Where a link's labels go when the middle of the link is not free.
struct TLabelPlaceCase {
  const char* Name;
  const char* Network;
  std::vector<std::string> ExpectedTexts;
};

class LabelPlaceTest : public DrawGenotypeTest,
                       public ::testing::WithParamInterface<TLabelPlaceCase> {};

TEST_P(LabelPlaceTest, LabelMovesAlongItsLinkToTheFirstFreePlace) {
  auto genotype = Make(GetParam().Network);
  // With link numbers alone each link has one label, 6 pixels left of and above its point on the
  // link. The places are tried at 0.5 of the way, then 0.4, 0.6, 0.3, 0.7, 0.2 and 0.8. From y 20
  // to 220 the middle is 120, giving a label at 114, and 0.4 is 100, giving 94, as the copies of
  // one link show in turn.
  DrawGenotype(*genotype, Canvas, false, true, false, false);
  EXPECT_THAT(Canvas.CallsOf("text"), ElementsAreArray(GetParam().ExpectedTexts));
}

// Inputs at (120, 20), (220, 20) and (320, 20), the hidden node at (220, 120),
// the output at (220, 220).
INSTANTIATE_TEST_SUITE_P(
    Networks, LabelPlaceTest,
    ::testing::Values(
        // The middle of link 9 is the hidden node: the label goes 0.4 of the
        // way down instead.
        TLabelPlaceCase{"OffTheNodeTheLinkPassesThrough",
                        "I 0\nI 1\nI 2\nH 3 Sigmoid 50\nO 4\nC 9 : 1 -> 4 1\ndepth 3\n",
                        {"text 214,94 9"}},
        // Links 5 and 6 run between the same nodes, both ways; 6 tries 0.4,
        // 0.6 and settles at 0.3 of its way from the output.
        TLabelPlaceCase{"RecurrentPairSharesAMiddle",
                        "I 0\nI 1\nI 2\nH 3 Sigmoid 50\nO 4\nC 5 : 3 -> 4 1\n"
                        "C 6 : 4 -> 3 1\ndepth 3\n",
                        {"text 214,164 5", "text 214,184 6"}},
        // Nothing along the link is free for 8 and 9: below the middle, past
        // every label there, and for 9 past the output too.
        TLabelPlaceCase{
            "CopiesOfOneLinkStackDownward",
            "I 0\nO 1\nC 1 : 0 -> 1 1\nC 2 : 0 -> 1 1\nC 3 : 0 -> 1 1\n"
            "C 4 : 0 -> 1 1\nC 5 : 0 -> 1 1\nC 6 : 0 -> 1 1\nC 7 : 0 -> 1 1\n"
            "C 8 : 0 -> 1 1\nC 9 : 0 -> 1 1\n",
            {"text 214,114 1", "text 214,94 2", "text 214,134 3", "text 214,74 4", "text 214,154 5",
             "text 214,54 6", "text 214,174 7", "text 214,188 8", "text 214,226 9"}},
        // An output at (20, 220), its loop at 6 .. 20: the loop's label goes
        // above the loop, as its left is off the canvas.
        TLabelPlaceCase{"LoopLabelAboveWhenTheLeftIsOffTheCanvas",
                        "O 0\nC 3 : 0 -> 0 1\ndepth 0\n",
                        {"text 10,198 3"}}),
    [](const auto& testCase) { return std::string(testCase.param.Name); });

// The texts of a drawing, grouped by the link or node they belong to.
struct TTextGroup {
  // The call that opened the group. It tells links from nodes and names the culprit in a failure
  // message.
  std::string Owner;
  std::vector<TCanvasRect> Boxes;
};

// Relies on the drawing order: the labels of a link or node follow its first call and come before
// the next one's. The black pen that ends a link opens no group, so it does not split one.
std::vector<TTextGroup> TextGroups(const std::vector<std::string>& calls) {
  std::vector<TTextGroup> groups;
  for (const std::string& call : calls) {
    // A link begins with its colour, a node with its circle.
    if (call == "pen blue" || call == "pen red" || call.rfind("ellipse ", 0) == 0)
      groups.push_back({call, {}});
    // A text before the first link or node has no owner and is left out.
    if (call.rfind("text ", 0) != 0 || groups.empty()) continue;
    int x = 0;
    int y = 0;
    char text[64] = {};
    // The limit of 63 characters leaves room for the terminating zero in the buffer of 64. Labels
    // contain no spaces, so %s reads them whole.
    EXPECT_EQ(std::sscanf(call.c_str(), "text %d,%d %63s", &x, &y, text), 3) << call;
    // The drawing calls record no size, so the box is worked out from the recording canvas's fixed
    // character size.
    const int width = TRecordingCanvas::CharacterWidth * static_cast<int>(std::strlen(text));
    groups.back().Boxes.push_back({x, y, x + width, y + TRecordingCanvas::LineHeight});
  }
  return groups;
}

bool Overlap(const TCanvasRect& a, const TCanvasRect& b) {
  // Strict comparisons: boxes that merely touch, such as 0 to 10 and 10 to 20, do not overlap.
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

struct TFlagCase {
  bool ShowNodeNumbers;
  bool ShowConnectNumbers;
  bool ShowValues;
};

class CrowdedNodeTest : public DrawGenotypeTest, public ::testing::WithParamInterface<TFlagCase> {};

// Every node of the middle and the output has several incoming links, both
// directions between them, loops and copies of one link: in the plain layout
// their labels lie on each other and on the nodes.
TEST_P(CrowdedNodeTest, NoLabelCoversAnotherLabelOrANode) {
  const TFlagCase& c = GetParam();
  auto genotype = Make(R"(
    I 0
    I 1
    I 2
    H 3 Sigmoid 50
    O 4
    C 0 : 0 -> 4 1.5
    C 1 : 1 -> 4 -0.5
    C 2 : 2 -> 4 2.5
    C 3 : 3 -> 4 -1
    C 4 : 4 -> 4 0.1
    C 5 : 0 -> 3 1
    C 6 : 1 -> 3 -2
    C 7 : 2 -> 3 0.75
    C 8 : 4 -> 3 -0.25
    C 9 : 3 -> 3 1
    C 10 : 3 -> 4 0.5
    C 11 : 3 -> 4 0.5
    C 12 : 1 -> 4 2
    depth 3
  )");
  DrawGenotype(*genotype, Canvas, c.ShowNodeNumbers, c.ShowConnectNumbers, c.ShowValues, false);

  const std::vector<TTextGroup> groups = TextGroups(Canvas.Calls);
  std::vector<TCanvasRect> nodes;
  for (const std::string& call : Canvas.CallsOf("ellipse")) {
    // Reads each circle's bounding box back from its recorded call. A corner of the box counts as
    // part of the node, which is stricter than the circle itself.
    TCanvasRect box;
    ASSERT_EQ(std::sscanf(call.c_str(), "ellipse %d,%d %d,%d", &box.Left, &box.Top, &box.Right,
                          &box.Bottom),
              4);
    nodes.push_back(box);
  }
  // A circle missing from the list would make the checks below pass too easily.
  ASSERT_EQ(nodes.size(), 5u);
  std::size_t textCount = 0;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    textCount += groups[i].Boxes.size();
    for (const TCanvasRect& box : groups[i].Boxes) {
      // Starts at i + 1, so each pair of groups is compared once. Labels within one group are not
      // compared, since a link's number and weight are placed together, 6 pixels apart.
      for (std::size_t j = i + 1; j < groups.size(); ++j)
        for (const TCanvasRect& other : groups[j].Boxes)
          EXPECT_FALSE(Overlap(box, other)) << groups[i].Owner << " / " << groups[j].Owner;
      // Circles are checked against link labels only; labels of nodes are left out here.
      if (groups[i].Owner.rfind("ellipse ", 0) == 0) continue;
      for (const TCanvasRect& node : nodes)
        EXPECT_FALSE(Overlap(box, node)) << groups[i].Owner << " covers a node";
    }
  }
  const std::size_t perLink = (c.ShowConnectNumbers ? 1 : 0) + (c.ShowValues ? 1 : 0);
  const std::size_t perNode = (c.ShowNodeNumbers ? 1 : 0) + (c.ShowValues ? 2 : 0);
  // Keeps the overlap checks honest, as dropping a crowded label would satisfy them too. With all
  // flags on, 13 links with 2 labels and 5 nodes with 3 make 41 texts.
  EXPECT_EQ(textCount, 13 * perLink + 5 * perNode) << "every label is drawn once";
}

INSTANTIATE_TEST_SUITE_P(Flags, CrowdedNodeTest,
                         ::testing::Values(
                             // What God Mode shows.
                             TFlagCase{false, true, false}, TFlagCase{false, false, true},
                             TFlagCase{false, true, true}, TFlagCase{true, true, true}));

struct TMissingNodeCase {
  const char* Name;
  std::int32_t TailNodeID;
  std::int32_t HeadNodeID;
  // The message without the genotype dump that follows it.
  const char* ExpectedFirstLine;
};

class MissingNodeTest : public DrawGenotypeTest,
                        public ::testing::WithParamInterface<TMissingNodeCase> {};

TEST_P(MissingNodeTest, StopsWithTheDumpAndResetsThePen) {
  const TMissingNodeCase& c = GetParam();
  auto genotype = Make("I 0\nO 1\nC 0 : 0 -> 1 0.5\n");
  // Added after preparing: a prepared genotype cannot hold such a link.
  TConnect* broken = CacheHandler.GetConnect(genotype.get());
  broken->Enabled = true;
  broken->InnovationID = 1;
  broken->TailNodeID = c.TailNodeID;
  broken->HeadNodeID = c.HeadNodeID;
  // Positive, so this link's colour is blue, and large enough to need a width of 4. Both matter
  // for the last calls checked below.
  broken->Weight = 2.5;
  genotype->ConnectList.Add(broken);

  // Caught by hand instead of with EXPECT_THROW, because the whole message is compared.
  try {
    DrawGenotype(*genotype, Canvas, true, true, true, false);
    FAIL() << "no error";
  } catch (const EGenotypeDrawingError& error) {
    // The dump is the genotype's own text after a Windows line break, so it includes the broken
    // link.
    EXPECT_EQ(error.what(), std::string(c.ExpectedFirstLine) + "\r\n" + genotype->AsText());
  }
  // Link 0 was drawn, link 1 set its colour only, no node was drawn.
  EXPECT_EQ(Canvas.CallsOf("line").size(), 1u);
  // Nodes are drawn after all links, so an error in a link leaves no circle.
  EXPECT_TRUE(Canvas.CallsOf("ellipse").empty());
  // The blue pen is the broken link's; the other three are the resets, made even though the
  // drawing ends with an exception. No width of 4 appears between them, which shows that the nodes
  // are looked up after the colour is set and before the width.
  const std::vector<std::string> tail(Canvas.Calls.end() - 4, Canvas.Calls.end());
  EXPECT_THAT(tail, ElementsAreArray({"pen blue", "width 1", "pen black", "solid"}));
}

INSTANTIATE_TEST_SUITE_P(
    Links, MissingNodeTest,
    ::testing::Values(
        TMissingNodeCase{"MissingTail", 9, 1, "TailNodeID (9) could not be located!"},
        TMissingNodeCase{"MissingHead", 0, 12, "HeadNodeID (12) could not be located!"},
        // The tail is looked up first.
        TMissingNodeCase{"BothMissing", 7, 8, "TailNodeID (7) could not be located!"}),
    [](const auto& testCase) { return std::string(testCase.param.Name); });

TEST_F(DrawGenotypeTest, DisabledLinkToAMissingNodeIsSkipped) {
  auto genotype = Make("I 0\nO 1\n");
  TConnect* ghost = CacheHandler.GetConnect(genotype.get());
  // Neither node exists, so the drawing has to test this flag before it looks them up.
  ghost->Enabled = false;
  ghost->TailNodeID = 40;
  ghost->HeadNodeID = 41;
  genotype->ConnectList.Add(ghost);
  EXPECT_NO_THROW(DrawGenotype(*genotype, Canvas, true, true, true, false));
  EXPECT_TRUE(Canvas.CallsOf("line").empty());
  // Both nodes are still drawn, so the link was passed over and did not end the drawing.
  EXPECT_EQ(Canvas.CallsOf("ellipse").size(), 2u);
}

}  // namespace
