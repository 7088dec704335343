// The diagram of a genotype's network: nodes as small circles in horizontal
// layers, enabled links as lines coloured by the sign of their weight and as
// thick as its size. The layout is a plain calculation; the painting goes
// through an abstract canvas so that any toolkit (or a test) can receive it.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

class TGenotype;

inline constexpr const char* DrawGenotypeUnitName = "uDrawGenotype";

struct TCanvasColor {
  std::uint8_t Red = 0;
  std::uint8_t Green = 0;
  std::uint8_t Blue = 0;
  friend bool operator==(const TCanvasColor&, const TCanvasColor&) = default;
};

inline constexpr TCanvasColor clBlack{0, 0, 0};
inline constexpr TCanvasColor clWhite{255, 255, 255};
inline constexpr TCanvasColor clYellow{255, 255, 0};
inline constexpr TCanvasColor clBlue{0, 0, 255};
inline constexpr TCanvasColor clGreen{0, 128, 0};
inline constexpr TCanvasColor clRed{255, 0, 0};

// A rectangle whose right and bottom edges lie just outside it.
struct TCanvasRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  friend bool operator==(const TCanvasRect&, const TCanvasRect&) = default;
};

struct TCanvasSize {
  int Width = 0;
  int Height = 0;
  friend bool operator==(const TCanvasSize&, const TCanvasSize&) = default;
};

// The drawing primitives the diagram needs. A canvas keeps a pen (colour,
// width, style), a brush colour, a font whose colour is black, and a current
// point for MoveTo / LineTo.
class TGenotypeCanvas {
 public:
  virtual ~TGenotypeCanvas() = default;

  virtual TCanvasRect ClipRect() const = 0;
  // Fills Rect with the current brush.
  virtual void FillRect(const TCanvasRect& rect) = 0;
  virtual void SetBrushColor(TCanvasColor color) = 0;
  virtual void SetPenColor(TCanvasColor color) = 0;
  virtual void SetPenWidth(int width) = 0;
  virtual void SetPenStyleSolid() = 0;
  // An ellipse inside the box (Left, Top) .. (Right, Bottom), filled with the
  // brush and outlined with the pen.
  virtual void Ellipse(const TCanvasRect& box) = 0;
  // The same ellipse's outline only, drawn with the pen; what lies inside
  // stays as it was.
  virtual void EllipseOutline(const TCanvasRect& box) = 0;
  virtual void MoveTo(int x, int y) = 0;
  virtual void LineTo(int x, int y) = 0;
  // Text whose top-left corner is (X, Y), on the brush colour.
  virtual void TextOut(int x, int y, const std::string& text) = 0;
  // The box TextOut fills for Text.
  virtual TCanvasSize TextExtent(const std::string& text) const = 0;
};

// A link of the diagram names a node the genotype does not have.
class EGenotypeDrawingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One node as the layout sees it: its layer position in, its place in the
// layer out.
struct TLayoutNode {
  double YPos = 0;
  double XPos = 0;
};

// Spreads the nodes of every layer evenly over the width 400, in list order.
// With JitterNodes every layer but the first and the last is shifted by a
// random -15 .. +14 drawn from the process-wide generator.
void LayoutNodes(std::vector<TLayoutNode>& nodes, int maxNodeDepth, bool jitterNodes);

// Layout coordinates to canvas pixels. Throw EConvertError for a value
// beyond the integer range.
int ScreenX(double x);
int ScreenY(double y);

// Lays the genotype out (writing every node's XPos) and draws it on Canvas.
// A link from a node to itself is a small loop at the node's left. Link labels
// go at the middle of their link unless they would cover another label, a
// node or a node's labels; then they move along the link, or lower, until
// they are clear.
// Throws EGenotypeDrawingError for a link whose tail or head is missing; what
// was drawn until then stays on the canvas.
void DrawGenotype(TGenotype& genotype, TGenotypeCanvas& canvas, bool ShowNodeNumbers,
                  bool ShowConnectNumbers, bool ShowValues, bool JitterNodes);
