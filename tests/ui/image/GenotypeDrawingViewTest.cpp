// The diagram on Qt: what the drawing view's picture holds after a drawing.
#include <gtest/gtest.h>

#include <QPainter>

#include "uGenotypeText.h"
#include "uNEATStrFunctions.h"
#include "uQtGenotypeCanvas.h"

namespace {

class GenotypeDrawingViewTest : public ::testing::Test {
 protected:
  // The network texts write their weights with a point, as in -2.7, so the separator is set before
  // a test parses one.
  void SetUp() override { SetDecimalSeparator('.'); }

  static QColor At(const TGenotypeDrawingView& view, int x, int y) {
    return view.Picture().pixelColor(x, y);
  }
  // Dark means that red, green and blue are all below 100. A link in (255, 0, 0) or a node in (0,
  // 128, 0) therefore never passes for text. QRect's right and bottom are the last pixels inside,
  // hence <= in both loops.
  static bool HasDarkPixel(const QImage& picture, QRect area) {
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x) {
        const QColor color = picture.pixelColor(x, y);
        if (color.red() < 100 && color.green() < 100 && color.blue() < 100) return true;
      }
    return false;
  }

  TTestPopulation Population;
};

// Inputs at canvas (120, 20), (220, 20), (320, 20); the hidden node at
// (220, 120); the output at (220, 220). Link 7 runs from node 0 to the output.
constexpr const char* Network = R"(
  I 0
  I 1
  I 2
  H 3 Sigmoid 50
  O 4
  C 7 : 0 -> 4 -2.7
  depth 3
)";

TEST_F(GenotypeDrawingViewTest, PictureShowsNodesLinksAndLabels) {
  auto genotype = GenotypeFromText(Population, Network);
  TGenotypeDrawingView view(nullptr, QSize(417, 249));
  EXPECT_EQ(view.size(), QSize(417, 249));
  // Of the drawings in these tests, this one alone sets the second flag, and it alone looks for an
  // innovation number.
  view.ShowGenotype(*genotype, false, true, false, false);

  EXPECT_EQ(At(view, 220, 20), QColor(0, 0, 255)) << "input";
  EXPECT_EQ(At(view, 220, 120), QColor(255, 255, 255)) << "hidden";
  EXPECT_EQ(At(view, 220, 220), QColor(0, 128, 0)) << "output";
  // A point of the 3-pixel line away from its label.
  EXPECT_EQ(At(view, 145, 70), QColor(255, 0, 0)) << "link";
  EXPECT_EQ(At(view, 416, 248), QColor(255, 255, 255)) << "background";
  // The innovation number "7" with its top-left corner at (164, 114).
  EXPECT_TRUE(HasDarkPixel(view.Picture(), QRect(164, 114, 12, 16)));
  // The counter-check: an area clear of nodes, links and labels has to stay free of dark pixels.
  EXPECT_FALSE(HasDarkPixel(view.Picture(), QRect(300, 100, 40, 40)));
}

TEST_F(GenotypeDrawingViewTest, SelfLinkShowsAsAnOpenLoopBesideItsNode) {
  // Network ends with a line break, so the added link is parsed as a line of its own.
  auto genotype = GenotypeFromText(Population, std::string(Network) + "C 8 : 4 -> 4 -2.7\n");
  TGenotypeDrawingView view(nullptr, QSize(417, 249));
  view.ShowGenotype(*genotype, false, false, false, false);
  // The loop's circle runs from x 206 to 220 around (213, 220).
  EXPECT_EQ(At(view, 206, 220), QColor(255, 0, 0)) << "the loop's far side";
  // The radius is 7, which puts the top of the circle at y 213; the 3-pixel line covers 212 to
  // 214.
  EXPECT_EQ(At(view, 213, 214), QColor(255, 0, 0)) << "the loop's top";
  EXPECT_EQ(At(view, 212, 220), QColor(255, 255, 255)) << "the loop is not filled";
  // This point is both the node's centre and the loop's right edge, 213 + 7, so its colour tells
  // which was drawn last.
  EXPECT_EQ(At(view, 220, 220), QColor(0, 128, 0)) << "the node is drawn over the loop";
}

TEST_F(GenotypeDrawingViewTest, FailedDrawingKeepsWhatWasDrawnAndReplacesTheOldPicture) {
  auto genotype = GenotypeFromText(Population, Network);
  TGenotypeDrawingView view(nullptr, QSize(417, 249));
  // A complete drawing comes first, so that there is an old picture for the failed one to replace.
  view.ShowGenotype(*genotype, false, false, false, false);

  // No node has the number 99, so link 7 can no longer be drawn.
  genotype->ConnectList[0]->HeadNodeID = 99;
  TConnect* good = CacheHandler.GetConnect(genotype.get());
  good->Enabled = true;
  // The link is added behind the broken one but has the lower number. It shows in the picture
  // because links are drawn by innovation number, 3 before 7, and not by their place in the list.
  good->InnovationID = 3;
  good->TailNodeID = 2;
  good->HeadNodeID = 3;
  // A positive weight draws blue, a negative one red. The link runs from (320, 20) to (220, 120),
  // so its middle is (270, 70).
  good->Weight = 1;
  genotype->ConnectList.Add(good);
  EXPECT_THROW(view.ShowGenotype(*genotype, false, false, false, false), EGenotypeDrawingError);

  // Link 3 came before the broken link 7; no node was drawn this time.
  EXPECT_EQ(At(view, 270, 70), QColor(0, 0, 255)) << "link 3";
  EXPECT_EQ(At(view, 220, 20), QColor(255, 255, 255)) << "node 1 not drawn";
  // A quarter of the way along link 7: 120 + 100 / 4 and 20 + 200 / 4.
  EXPECT_EQ(At(view, 145, 70), QColor(255, 255, 255)) << "the old drawing is gone";
}

TEST_F(GenotypeDrawingViewTest, ClipRectIsTheDeviceOrThePaintersClip) {
  QImage image(50, 30, QImage::Format_RGB32);
  QPainter painter(&image);
  TQPainterGenotypeCanvas canvas(painter);
  EXPECT_EQ(canvas.ClipRect(), (TCanvasRect{0, 0, 50, 30}));
  painter.setClipRect(QRect(5, 6, 10, 11));
  // QRect takes a width and a height, TCanvasRect the edges, with right and bottom just outside: 5
  // + 10 = 15 and 6 + 11 = 17.
  EXPECT_EQ(canvas.ClipRect(), (TCanvasRect{5, 6, 15, 17}));
}

}  // namespace
