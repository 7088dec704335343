#include "uImageView.h"

#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "uGuard.h"

TImageView::TImageView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Moves without a pressed button must arrive too: they pick the image the
  // pop-up menu and the armed picks act on.
  setMouseTracking(true);
}

void TImageView::RepaintNow() { repaint(); }

void TImageView::paintEvent(QPaintEvent* /*event*/) {
  Guarded([this] {
    QPainter painter(this);
    // Pixels nobody has drawn yet (alpha 0) show black, as does any area
    // beyond the buffer.
    painter.fillRect(rect(), Qt::black);
    if (FBitmap.Empty()) return;
    const QImage image(reinterpret_cast<const uchar*>(FBitmap.Bits()), FBitmap.Width(), FBitmap.Height(),
                       FBitmap.Width() * static_cast<qsizetype>(sizeof(std::uint32_t)), QImage::Format_ARGB32);
    painter.drawImage(0, 0, image);
  });
}

void TImageView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (FReleaseEndsDoubleClick) {
    FReleaseEndsDoubleClick = false;
    return;
  }
  if (rect().contains(event->position().toPoint())) emit clicked();
}

void TImageView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  FReleaseEndsDoubleClick = true;
  emit doubleClicked();
}

void TImageView::mouseMoveEvent(QMouseEvent* /*event*/) { emit mouseMoved(); }

void TImageView::contextMenuEvent(QContextMenuEvent* event) {
  emit popupRequested();
  if (FPopupMenu) FPopupMenu->popup(event->globalPos());
}
