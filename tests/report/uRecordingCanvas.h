// A canvas that writes down every call, one line each, so that a test can
// compare a whole drawing with a transcript written by hand.
#pragma once

#include <string>
#include <vector>

#include "uDrawGenotype.h"

class TRecordingCanvas : public TGenotypeCanvas {
 public:
  std::vector<std::string> Calls;

  TCanvasRect ClipRect() const override { return {0, 0, 441, 241}; }
  void FillRect(const TCanvasRect& rect) override { Record("fill " + Box(rect)); }
  void SetBrushColor(TCanvasColor color) override { Record("brush " + Name(color)); }
  void SetPenColor(TCanvasColor color) override { Record("pen " + Name(color)); }
  void SetPenWidth(int width) override { Record("width " + std::to_string(width)); }
  void SetPenStyleSolid() override { Record("solid"); }
  void Ellipse(const TCanvasRect& box) override { Record("ellipse " + Box(box)); }
  void EllipseOutline(const TCanvasRect& box) override { Record("outline " + Box(box)); }
  void MoveTo(int x, int y) override { Record("move " + Point(x, y)); }
  void LineTo(int x, int y) override { Record("line " + Point(x, y)); }
  void TextOut(int x, int y, const std::string& text) override {
    Record("text " + Point(x, y) + " " + text);
  }
  // A font of fixed width whose lines are as far apart as a node's labels.
  static constexpr int CharacterWidth = 6;
  static constexpr int LineHeight = 13;
  TCanvasSize TextExtent(const std::string& text) const override {
    return {CharacterWidth * static_cast<int>(text.size()), LineHeight};
  }

  // The calls of one kind ("text", "ellipse", ...), in order.
  std::vector<std::string> CallsOf(const std::string& kind) const {
    std::vector<std::string> result;
    for (const std::string& call : Calls)
      if (call.rfind(kind + " ", 0) == 0) result.push_back(call);
    return result;
  }

 private:
  void Record(std::string call) { Calls.push_back(std::move(call)); }
  static std::string Point(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
  static std::string Box(const TCanvasRect& rect) {
    return Point(rect.Left, rect.Top) + " " + Point(rect.Right, rect.Bottom);
  }
  static std::string Name(TCanvasColor color) {
    if (color == clBlack) return "black";
    if (color == clWhite) return "white";
    if (color == clYellow) return "yellow";
    if (color == clBlue) return "blue";
    if (color == clGreen) return "green";
    if (color == clRed) return "red";
    return std::to_string(color.Red) + "," + std::to_string(color.Green) + "," +
           std::to_string(color.Blue);
  }
};
