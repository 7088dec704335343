// The network diagram on Qt: a canvas over a QPainter, and a widget that
// keeps a drawing of a genotype at a fixed size.
#pragma once

#include <QBrush>
#include <QImage>
#include <QPen>
#include <QPoint>
#include <QSize>
#include <QWidget>

#include "uDrawGenotype.h"

class QPainter;

// Draws on Painter, whose device fixes the clip rectangle when the painter
// does not clip. Starts with a white brush and a black pen of width 1.
class TQPainterGenotypeCanvas : public TGenotypeCanvas {
 public:
  explicit TQPainterGenotypeCanvas(QPainter& painter);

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
  TCanvasSize TextExtent(const std::string& text) const override;

 private:
  QPainter& FPainter;
  QPen FPen;
  QBrush FBrush;
  QPoint FPenPosition;
};

// Shows the last drawing of a genotype. The drawing is kept, not redrawn on
// every paint, so jittered nodes stay where they were put.
class TGenotypeDrawingView : public QWidget {
 public:
  TGenotypeDrawingView(QWidget* parent, QSize drawingSize);

  // Draws Genotype over the previous drawing and repaints. A failed drawing
  // keeps what it drew until the error, which is rethrown.
  void ShowGenotype(TGenotype& genotype, bool showNodeNumbers, bool showConnectNumbers,
                    bool showValues, bool jitterNodes);
  // As ShowGenotype, without asking for a repaint: a host that draws faster
  // than the screen needs repaints when it chooses, and any paint meanwhile
  // shows the newest drawing.
  void DrawGenotype(TGenotype& genotype, bool showNodeNumbers, bool showConnectNumbers,
                    bool showValues, bool jitterNodes);
  const QImage& Picture() const { return FPicture; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage FPicture;
};
