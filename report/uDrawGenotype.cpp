#include "uDrawGenotype.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "uNEATMisc.h"
#include "uNEATRandom.h"
#include "uNEATStrFunctions.h"
#include "uNeatClasses.h"

namespace {

constexpr double LayoutWidth = 400.0;
constexpr int CanvasMargin = 20;
constexpr int NodeRadius = 5;
// A self-link's loop: a circle on the node's left that passes through the
// node's centre, so that it shows as a loop leaving and entering the node.
constexpr int LoopDiameter = 14;
// The white kept between a label and whatever it must not cover.
constexpr int LabelGap = 1;
// Where along a link (from its tail) its labels may go, in order of
// preference: the middle first, then ever closer to the nodes.
constexpr double LabelFractions[] = {0.5, 0.4, 0.6, 0.3, 0.7, 0.2, 0.8};

struct TCanvasPoint {
  int X = 0;
  int Y = 0;
};

bool Overlaps(const TCanvasRect& a, const TCanvasRect& b) {
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

bool Contains(const TCanvasRect& outer, const TCanvasRect& inner) {
  return inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right <= outer.Right &&
         inner.Bottom <= outer.Bottom;
}

TCanvasRect Inflated(const TCanvasRect& rect, int by) {
  return {rect.Left - by, rect.Top - by, rect.Right + by, rect.Bottom + by};
}

TCanvasRect Shifted(const TCanvasRect& rect, TCanvasPoint by) {
  return {rect.Left + by.X, rect.Top + by.Y, rect.Right + by.X, rect.Bottom + by.Y};
}

TCanvasRect Union(const TCanvasRect& a, const TCanvasRect& b) {
  return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
          std::max(a.Bottom, b.Bottom)};
}

// A text of a node or link, placed relative to the point it belongs to.
struct TPlacedText {
  TCanvasPoint Offset;
  std::string Text;
};

// Trunc(Value) + Offset as an integer; a genotype read from a file may hold
// any real, and converting one beyond the integer range must not be undefined.
int TruncPlus(double value, int offset) {
  const double result = std::trunc(value) + offset;
  if (!(result >= std::numeric_limits<int>::min() && result <= std::numeric_limits<int>::max()))
    throw EConvertError(Format("%g is not a valid drawing coordinate", value));
  return static_cast<int>(result);
}

// The smallest YPos above Previous, or 100 when there is none below 100.
double NextLayerPosition(const std::vector<TLayoutNode>& nodes, double previous) {
  double current = 100.0;
  for (const TLayoutNode& node : nodes)
    if (node.YPos > previous && node.YPos < current) current = node.YPos;
  return current;
}

void PlaceLayer(std::vector<TLayoutNode>& nodes, double layerPosition, bool jitter) {
  int count = 0;
  for (const TLayoutNode& node : nodes)
    if (node.YPos == layerPosition) ++count;
  const double spacing = LayoutWidth / (count + 1);
  int k = 0;
  for (TLayoutNode& node : nodes) {
    if (node.YPos != layerPosition) continue;
    node.XPos = k * spacing + spacing;
    if (jitter) node.XPos += Random(30) - 15;
    ++k;
  }
}

class TDiagramPainter {
 public:
  TDiagramPainter(TGenotype& genotype, TGenotypeCanvas& canvas, bool showNodeNumbers,
                  bool showConnectNumbers, bool showValues)
      : FGenotype(genotype),
        FCanvas(canvas),
        FClip(canvas.ClipRect()),
        FShowNodeNumbers(showNodeNumbers),
        FShowConnectNumbers(showConnectNumbers),
        FShowValues(showValues) {}

  // Nodes are drawn last, over the links; link labels keep clear of the
  // places where they will be.
  void ReserveNodeAreas() {
    for (const TNode* node : FGenotype.NodeList) {
      TCanvasPoint centre;
      try {
        centre = NodeCentre(*node);
      } catch (const EConvertError&) {
        // Such a node stops the drawing where it is drawn, as it always did.
        continue;
      }
      FTaken.push_back(NodeBox(centre));
      for (const TPlacedText& text : NodeTexts(*node))
        FTaken.push_back(TextBox(Moved(centre, text.Offset), text.Text));
    }
  }

  void DrawConnect(const TConnect& link) {
    if (!link.Enabled) return;
    try {
      DrawEnabledConnect(link);
    } catch (...) {
      ResetPen();
      throw;
    }
    ResetPen();
  }

  void DrawNode(const TNode& node) {
    const TCanvasPoint centre = NodeCentre(node);
    FCanvas.SetBrushColor(NodeColor(node));
    FCanvas.Ellipse(NodeBox(centre));
    FCanvas.SetBrushColor(clWhite);
    DrawTexts(centre, NodeTexts(node));
  }

 private:
  void DrawEnabledConnect(const TConnect& link) {
    FCanvas.SetPenColor(link.Weight > 0 ? clBlue : clRed);
    const TNode& tail = LocateNode(link.TailNodeID, "TailNodeID (%d) could not be located!");
    const TNode& head = LocateNode(link.HeadNodeID, "HeadNodeID (%d) could not be located!");
    FCanvas.SetPenWidth(TruncPlus(std::fabs(link.Weight), 1));
    const std::vector<TPlacedText> labels = LinkTexts(link);
    if (&tail == &head) {
      const TCanvasRect loop = LoopBox(NodeCentre(tail));
      FCanvas.EllipseOutline(loop);
      FTaken.push_back(loop);
      if (!labels.empty()) DrawLabels(labels, LoopLabelPlaces(loop, LabelBlock(labels)));
    } else {
      FCanvas.MoveTo(ScreenX(tail.XPos), ScreenY(tail.YPos));
      FCanvas.LineTo(ScreenX(head.XPos), ScreenY(head.YPos));
      if (!labels.empty()) DrawLabels(labels, LineLabelPlaces(tail, head));
    }
  }

  std::vector<TPlacedText> LinkTexts(const TConnect& link) const {
    std::vector<TPlacedText> texts;
    if (FShowConnectNumbers) texts.push_back({{-6, -6}, std::to_string(link.InnovationID)});
    if (FShowValues) texts.push_back({{0, 0}, Format("%1.2f", link.Weight)});
    return texts;
  }

  std::vector<TPlacedText> NodeTexts(const TNode& node) const {
    std::vector<TPlacedText> texts;
    if (FShowNodeNumbers) texts.push_back({{5, -5}, std::to_string(node.ID)});
    if (FShowValues) {
      texts.push_back({{5, 8}, Format("%1.2f", node.Value)});
      texts.push_back({{5, 21}, Format("%1.2f", node.OldValue)});
    }
    return texts;
  }

  // The points along the link where its labels may go, the middle first.
  static std::vector<TCanvasPoint> LineLabelPlaces(const TNode& tail, const TNode& head) {
    std::vector<TCanvasPoint> places;
    for (double fraction : LabelFractions)
      // At one half this is exactly (tail + head) / 2.
      places.push_back({ScreenX((1 - fraction) * tail.XPos + fraction * head.XPos),
                        ScreenY((1 - fraction) * tail.YPos + fraction * head.YPos)});
    return places;
  }

  // Left of the loop, then above it, then below it.
  static std::vector<TCanvasPoint> LoopLabelPlaces(const TCanvasRect& loop,
                                                   const TCanvasRect& block) {
    const int width = block.Right - block.Left;
    const int height = block.Bottom - block.Top;
    const int loopCentreX = (loop.Left + loop.Right) / 2;
    const int loopCentreY = (loop.Top + loop.Bottom) / 2;
    const TCanvasPoint corners[] = {
        {loop.Left - LabelGap - 1 - width, loopCentreY - height / 2},
        {loopCentreX - width / 2, loop.Top - LabelGap - 1 - height},
        {loopCentreX - width / 2, loop.Bottom + LabelGap + 1},
    };
    std::vector<TCanvasPoint> places;
    for (const TCanvasPoint& corner : corners)
      places.push_back({corner.X - block.Left, corner.Y - block.Top});
    return places;
  }

  // Draws the labels at the first place where they cover nothing taken and
  // stay on the canvas. When there is none, they go below the first place,
  // past everything they would cover there: each step moves them down, past
  // one taken area for good, so the search ends.
  void DrawLabels(const std::vector<TPlacedText>& labels, const std::vector<TCanvasPoint>& places) {
    const TCanvasRect block = LabelBlock(labels);
    std::optional<TCanvasPoint> chosen;
    for (const TCanvasPoint& place : places) {
      const TCanvasRect box = Shifted(block, place);
      if (Contains(FClip, box) && !FirstCovered(box)) {
        chosen = place;
        break;
      }
    }
    if (!chosen) {
      chosen = places.front();
      while (const TCanvasRect* covered = FirstCovered(Shifted(block, *chosen)))
        chosen->Y = covered->Bottom + LabelGap - block.Top;
    }
    DrawTexts(*chosen, labels);
    FTaken.push_back(Shifted(block, *chosen));
  }

  const TCanvasRect* FirstCovered(const TCanvasRect& box) const {
    const TCanvasRect withGap = Inflated(box, LabelGap);
    for (const TCanvasRect& taken : FTaken)
      if (Overlaps(withGap, taken)) return &taken;
    return nullptr;
  }

  // The box that the texts fill, relative to the point they belong to.
  TCanvasRect LabelBlock(const std::vector<TPlacedText>& texts) const {
    TCanvasRect block = TextBox(texts.front().Offset, texts.front().Text);
    for (const TPlacedText& text : texts) block = Union(block, TextBox(text.Offset, text.Text));
    return block;
  }

  TCanvasRect TextBox(TCanvasPoint topLeft, const std::string& text) const {
    const TCanvasSize size = FCanvas.TextExtent(text);
    return {topLeft.X, topLeft.Y, topLeft.X + size.Width, topLeft.Y + size.Height};
  }

  void DrawTexts(TCanvasPoint origin, const std::vector<TPlacedText>& texts) {
    for (const TPlacedText& text : texts) {
      const TCanvasPoint at = Moved(origin, text.Offset);
      FCanvas.TextOut(at.X, at.Y, text.Text);
    }
  }

  static TCanvasPoint Moved(TCanvasPoint point, TCanvasPoint by) {
    return {point.X + by.X, point.Y + by.Y};
  }

  static TCanvasPoint NodeCentre(const TNode& node) {
    return {ScreenX(node.XPos), ScreenY(node.YPos)};
  }

  static TCanvasRect NodeBox(TCanvasPoint centre) {
    return {centre.X - NodeRadius, centre.Y - NodeRadius, centre.X + NodeRadius,
            centre.Y + NodeRadius};
  }

  static TCanvasRect LoopBox(TCanvasPoint nodeCentre) {
    return {nodeCentre.X - LoopDiameter, nodeCentre.Y - LoopDiameter / 2, nodeCentre.X,
            nodeCentre.Y + LoopDiameter / 2};
  }

  const TNode& LocateNode(std::int32_t id, const char* missingMessage) const {
    const TNode* node = FGenotype.FindNode(id);
    if (node == nullptr)
      throw EGenotypeDrawingError(Format(missingMessage, id) + "\r\n" + FGenotype.AsText());
    return *node;
  }

  static TCanvasColor NodeColor(const TNode& node) {
    if (node.IsBias) return clYellow;
    if (node.IsInput) return clBlue;
    if (node.IsOutput) return clGreen;
    return clWhite;
  }

  void ResetPen() {
    FCanvas.SetPenWidth(1);
    FCanvas.SetPenColor(clBlack);
    FCanvas.SetPenStyleSolid();
  }

  TGenotype& FGenotype;
  TGenotypeCanvas& FCanvas;
  const TCanvasRect FClip;
  bool FShowNodeNumbers;
  bool FShowConnectNumbers;
  bool FShowValues;
  // What link labels must not cover: nodes with their labels, loops and the
  // labels placed so far.
  std::vector<TCanvasRect> FTaken;
};

}  // namespace

void LayoutNodes(std::vector<TLayoutNode>& nodes, int maxNodeDepth, bool jitterNodes) {
  for (TLayoutNode& node : nodes) node.XPos = 0;
  double previous = -1.0;
  for (int layer = 0; layer < maxNodeDepth; ++layer) {
    const double current = NextLayerPosition(nodes, previous);
    // The outermost layers stay put so that inputs and outputs line up.
    const bool innerLayer = layer != 0 && layer != maxNodeDepth - 1;
    PlaceLayer(nodes, current, jitterNodes && innerLayer);
    previous = current;
  }
}

int ScreenX(double x) {
  return TruncPlus(x, CanvasMargin);
}

int ScreenY(double y) {
  return TruncPlus(2 * y, CanvasMargin);
}

void DrawGenotype(TGenotype& genotype, TGenotypeCanvas& canvas, bool ShowNodeNumbers,
                  bool ShowConnectNumbers, bool ShowValues, bool JitterNodes) {
  canvas.FillRect(canvas.ClipRect());

  std::vector<TLayoutNode> layout;
  layout.reserve(static_cast<std::size_t>(genotype.NodeList.Count()));
  for (const TNode* node : genotype.NodeList) layout.push_back({node->YPos, 0.0});
  LayoutNodes(layout, genotype.MaxNodeDepth, JitterNodes);
  for (int i = 0; i < genotype.NodeList.Count(); ++i)
    genotype.NodeList[i]->XPos = layout[static_cast<std::size_t>(i)].XPos;

  TDiagramPainter painter(genotype, canvas, ShowNodeNumbers, ShowConnectNumbers, ShowValues);
  painter.ReserveNodeAreas();
  for (const TConnect* link : genotype.ConnectList) painter.DrawConnect(*link);
  for (const TNode* node : genotype.NodeList) painter.DrawNode(*node);
}
