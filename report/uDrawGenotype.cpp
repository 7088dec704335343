#include "uDrawGenotype.h"

#include <cmath>
#include <limits>

#include "uNEATMisc.h"
#include "uNEATRandom.h"
#include "uNEATStrFunctions.h"
#include "uNeatClasses.h"

namespace {

constexpr double LayoutWidth = 400.0;
constexpr int CanvasMargin = 20;
constexpr int NodeRadius = 5;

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
        FShowNodeNumbers(showNodeNumbers),
        FShowConnectNumbers(showConnectNumbers),
        FShowValues(showValues) {}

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
    const int x = ScreenX(node.XPos);
    const int y = ScreenY(node.YPos);
    FCanvas.SetBrushColor(NodeColor(node));
    FCanvas.Ellipse({x - NodeRadius, y - NodeRadius, x + NodeRadius, y + NodeRadius});
    FCanvas.SetBrushColor(clWhite);
    if (FShowNodeNumbers) FCanvas.TextOut(x + 5, y - 5, std::to_string(node.ID));
    if (FShowValues) {
      FCanvas.TextOut(x + 5, y + 8, Format("%1.2f", node.Value));
      FCanvas.TextOut(x + 5, y + 21, Format("%1.2f", node.OldValue));
    }
  }

 private:
  void DrawEnabledConnect(const TConnect& link) {
    FCanvas.SetPenColor(link.Weight > 0 ? clBlue : clRed);
    const TNode& tail = LocateNode(link.TailNodeID, "TailNodeID (%d) could not be located!");
    const TNode& head = LocateNode(link.HeadNodeID, "HeadNodeID (%d) could not be located!");
    FCanvas.SetPenWidth(TruncPlus(std::fabs(link.Weight), 1));
    FCanvas.MoveTo(ScreenX(tail.XPos), ScreenY(tail.YPos));
    FCanvas.LineTo(ScreenX(head.XPos), ScreenY(head.YPos));
    const int middleX = ScreenX((tail.XPos + head.XPos) / 2);
    const int middleY = ScreenY((tail.YPos + head.YPos) / 2);
    if (FShowConnectNumbers)
      FCanvas.TextOut(middleX - 6, middleY - 6, std::to_string(link.InnovationID));
    if (FShowValues) FCanvas.TextOut(middleX, middleY, Format("%1.2f", link.Weight));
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
  bool FShowNodeNumbers;
  bool FShowConnectNumbers;
  bool FShowValues;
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
  for (const TConnect* link : genotype.ConnectList) painter.DrawConnect(*link);
  for (const TNode* node : genotype.NodeList) painter.DrawNode(*node);
}
