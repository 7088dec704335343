/*
 * Draws a genotype's diagram into an image held in memory and copies that image to the screen on
 * each paint. The canvas turns integer pen, brush, box and text calls into QPainter calls; it
 * keeps pen, brush and pen position itself and hands them to the painter when something is drawn.
 * The view makes a new painter and canvas for each drawing, so colours and position do not carry
 * over to the next one.
 */
#include "uQtGenotypeCanvas.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>

namespace {

QColor ToQColor(TCanvasColor color) {
  return QColor(color.Red, color.Green, color.Blue);
}

// Pixel centres, so that antialiased thin strokes stay sharp.
QPointF PixelCentre(QPoint point) {
  // Pixel 3 covers 3.0 to 4.0, so its centre is 3.5: a thin line along 3.5 fills that pixel
  // instead of half of two.
  return QPointF(point) + QPointF(0.5, 0.5);
}

// The box's right and bottom edges lie outside the ellipse, as with the
// one-pixel outline drawn along the pixel centres inside it.
QRectF EllipseBounds(const TCanvasRect& box) {
  // A box from 10 to 20 gives a rectangle from 10.5 to 19.5, 9 wide; a pen of width 1 then covers
  // pixels 10 to 19.
  return QRectF(box.Left + 0.5, box.Top + 0.5, box.Right - box.Left - 1, box.Bottom - box.Top - 1);
}

}  // namespace

TQPainterGenotypeCanvas::TQPainterGenotypeCanvas(QPainter& painter)
    : FPainter(painter),
      FPen(Qt::black, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin),
      FBrush(Qt::white) {}

TCanvasRect TQPainterGenotypeCanvas::ClipRect() const {
  QRect clip;
  if (FPainter.hasClipping())
    clip = FPainter.clipBoundingRect().toAlignedRect();
  else if (FPainter.device() != nullptr)
    clip = QRect(0, 0, FPainter.device()->width(), FPainter.device()->height());
  // Right and bottom are exclusive, one past the last pixel, where QRect::right() would give one
  // less. With neither a clip nor a device the result is empty.
  return {clip.left(), clip.top(), clip.left() + clip.width(), clip.top() + clip.height()};
}

void TQPainterGenotypeCanvas::FillRect(const TCanvasRect& rect) {
  FPainter.fillRect(QRect(rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top),
                    FBrush);
}

void TQPainterGenotypeCanvas::SetBrushColor(TCanvasColor color) {
  FBrush.setColor(ToQColor(color));
}

void TQPainterGenotypeCanvas::SetPenColor(TCanvasColor color) {
  FPen.setColor(ToQColor(color));
}

void TQPainterGenotypeCanvas::SetPenWidth(int width) {
  FPen.setWidth(width);
}

void TQPainterGenotypeCanvas::SetPenStyleSolid() {
  FPen.setStyle(Qt::SolidLine);
}

void TQPainterGenotypeCanvas::Ellipse(const TCanvasRect& box) {
  // Set at each call, because EllipseOutline leaves the painter without a brush and TextOut leaves
  // it a black pen.
  FPainter.setPen(FPen);
  FPainter.setBrush(FBrush);
  FPainter.drawEllipse(EllipseBounds(box));
}

void TQPainterGenotypeCanvas::EllipseOutline(const TCanvasRect& box) {
  FPainter.setPen(FPen);
  FPainter.setBrush(Qt::NoBrush);
  FPainter.drawEllipse(EllipseBounds(box));
}

void TQPainterGenotypeCanvas::MoveTo(int x, int y) {
  FPenPosition = QPoint(x, y);
}

void TQPainterGenotypeCanvas::LineTo(int x, int y) {
  const QPoint target(x, y);
  FPainter.setPen(FPen);
  FPainter.drawLine(PixelCentre(FPenPosition), PixelCentre(target));
  // The end is the next start, so successive calls draw one connected path.
  FPenPosition = target;
}

void TQPainterGenotypeCanvas::TextOut(int x, int y, const std::string& text) {
  const QString caption = QString::fromStdString(text);
  const QFontMetrics metrics(FPainter.font());
  FPainter.fillRect(QRect(x, y, metrics.horizontalAdvance(caption), metrics.height()), FBrush);
  // The font's colour is black whatever colour the pen has.
  FPainter.setPen(Qt::black);
  // drawText wants the baseline, but y is the top of the text.
  FPainter.drawText(QPoint(x, y + metrics.ascent()), caption);
}

TCanvasSize TQPainterGenotypeCanvas::TextExtent(const std::string& text) const {
  const QFontMetrics metrics(FPainter.font());
  return {metrics.horizontalAdvance(QString::fromStdString(text)), metrics.height()};
}

TGenotypeDrawingView::TGenotypeDrawingView(QWidget* parent, QSize drawingSize)
    : QWidget(parent), FPicture(drawingSize, QImage::Format_RGB32) {
  // A new QImage has undefined pixels, and this one may be painted before the first drawing.
  FPicture.fill(Qt::white);
  setFixedSize(drawingSize);
}

void TGenotypeDrawingView::ShowGenotype(TGenotype& genotype, bool showNodeNumbers,
                                        bool showConnectNumbers, bool showValues,
                                        bool jitterNodes) {
  // Repaint also after a failure: the partial drawing is what the user sees.
  struct TRepaintOnExit {
    QWidget& View;
    ~TRepaintOnExit() { View.update(); }
  } repaint{*this};
  DrawGenotype(genotype, showNodeNumbers, showConnectNumbers, showValues, jitterNodes);
}

void TGenotypeDrawingView::DrawGenotype(TGenotype& genotype, bool showNodeNumbers,
                                        bool showConnectNumbers, bool showValues,
                                        bool jitterNodes) {
  QPainter painter(&FPicture);
  painter.setRenderHint(QPainter::Antialiasing);
  // The canvas measures and draws text with the painter's font, and a painter on an image does not
  // take this widget's font by itself.
  painter.setFont(font());
  TQPainterGenotypeCanvas canvas(painter);
  ::DrawGenotype(genotype, canvas, showNodeNumbers, showConnectNumbers, showValues, jitterNodes);
}

void TGenotypeDrawingView::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.drawImage(0, 0, FPicture);
}
