// The network diagram as an SVG document, for pages that show a network
// without a toolkit: the same calls the windows' canvas takes, written as
// SVG elements with the same geometry (lines through pixel centres with
// round ends, ellipses inside their box, labels on the brush colour).
#pragma once

#include <string>

#include "uDrawGenotype.h"

class TSvgGenotypeCanvas : public TGenotypeCanvas {
 public:
  // The size of the drawing in pixels; the clip rectangle is all of it.
  TSvgGenotypeCanvas(int width, int height);

  TCanvasRect ClipRect() const override;
  void FillRect(const TCanvasRect& rect) override;
  void SetBrushColor(TCanvasColor color) override;
  void SetPenColor(TCanvasColor color) override;
  void SetPenWidth(int width) override;
  void SetPenStyleSolid() override;
  void Ellipse(const TCanvasRect& box) override;
  void EllipseOutline(const TCanvasRect& box) override;
  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  void TextOut(int x, int y, const std::string& text) override;
  // A monospaced font: each character the same width, and every text drawn
  // stretched to exactly this box, so that the layout holds whatever font
  // the viewer has.
  TCanvasSize TextExtent(const std::string& text) const override;

  static constexpr int CharacterWidth = 6;
  static constexpr int LineHeight = 12;

  // The whole drawing as a standalone SVG file, with Title as its
  // accessible name.
  std::string Document(const std::string& title) const;

 private:
  int FWidth;
  int FHeight;
  TCanvasColor FBrush = clWhite;
  TCanvasColor FPen = clBlack;
  int FPenWidth = 1;
  int FPenX = 0;
  int FPenY = 0;
  std::string FElements;
};

// Text for XML character data and attribute values: &, <, >, " and '
// escaped; control characters XML does not allow, and bytes that are not
// UTF-8, become U+FFFD.
std::string XmlEscaped(const std::string& text);
