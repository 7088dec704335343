#include "uImageView.h"

#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>

#include "uGuard.h"

TImageView::TImageView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Moves without a pressed button must arrive too: they pick the image the
  // pop-up menu and the armed picks act on.
  setMouseTracking(true);
}

void TImageView::RepaintNow() {
  repaint();
}

void TImageView::BeginPicture() {
  FShownPicture.Forget();
  ++FPicturesBegun;
  FBitmap.SetSize(width(), height());
  FBitmap.Clear(0);
}

void TImageView::paintEvent(QPaintEvent* /*event*/) {
  Guarded([this] {
    QPainter painter(this);
    // Pixels nobody has drawn yet (alpha 0) show black, as does any area
    // beyond the buffer.
    painter.fillRect(rect(), Qt::black);
    if (!FBitmap.Empty()) {
      const QImage image(
          reinterpret_cast<const uchar*>(FBitmap.Bits()), FBitmap.Width(), FBitmap.Height(),
          FBitmap.Width() * static_cast<qsizetype>(sizeof(std::uint32_t)), QImage::Format_ARGB32);
      painter.drawImage(0, 0, image);
    }
    PaintOverlays(painter);
  });
}

QString TImageView::BadgeText() const {
  if (!ShowsClickBadge || Tag <= 0) return QString();
  return QString::fromUtf8("\u00D7%1").arg(Tag);
}

void TImageView::PaintOverlays(QPainter& painter) {
  if (hasFocus()) {
    // Drawn inside the view, where the grid's black gaps cannot hide it.
    painter.setPen(QPen(palette().color(QPalette::Highlight), FocusFrameWidth, Qt::SolidLine,
                        Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    const int inset = FocusFrameWidth / 2;
    painter.drawRect(rect().adjusted(inset, inset, -inset - 1, -inset - 1));
  }
  if (ShowsLock) PaintPadlock(painter);
  const QString badge = BadgeText();
  if (badge.isEmpty()) return;
  QFont bold = font();
  bold.setBold(true);
  painter.setFont(bold);
  const QFontMetrics metrics(bold);
  const QSize text = metrics.size(Qt::TextSingleLine, badge);
  const QRect box(width() - text.width() - 14, 6, text.width() + 8, text.height() + 2);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0, 0, 0, 170));
  painter.drawRoundedRect(box, 4, 4);
  painter.setPen(Qt::white);
  painter.drawText(box, Qt::AlignCenter, badge);
}

void TImageView::PaintPadlock(QPainter& painter) {
  // On the same dark plate as the click badge, in the opposite corner.
  const QRect plate(6, 6, 20, 22);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0, 0, 0, 170));
  painter.drawRoundedRect(plate, 4, 4);
  painter.setPen(QPen(Qt::white, 2));
  painter.setBrush(Qt::NoBrush);
  painter.drawArc(QRect(plate.left() + 6, plate.top() + 3, 8, 10), 0, 180 * 16);
  painter.drawLine(plate.left() + 6, plate.top() + 8, plate.left() + 6, plate.top() + 11);
  painter.drawLine(plate.left() + 14, plate.top() + 8, plate.left() + 14, plate.top() + 11);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::white);
  painter.drawRect(QRect(plate.left() + 4, plate.top() + 11, 13, 8));
}

void TImageView::OpenPopupMenu(const QPoint& position) {
  emit popupRequested();
  if (FPopupMenu) FPopupMenu->popup(position);
}

void TImageView::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  update();
}

void TImageView::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  update();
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

void TImageView::mouseMoveEvent(QMouseEvent* /*event*/) {
  emit mouseMoved();
}

void TImageView::contextMenuEvent(QContextMenuEvent* event) {
  // From the keyboard the pointer may be anywhere: the menu opens on the image.
  const bool keyboard = event->reason() == QContextMenuEvent::Keyboard;
  OpenPopupMenu(keyboard ? mapToGlobal(rect().center()) : event->globalPos());
}
