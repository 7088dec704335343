/*
 * Breaks the message into lines at the label's current width and paints them itself instead of
 * leaving that to QLabel. Fitted works the result out anew from text, font and size on each call,
 * so painting and the click handler judge by the same rule with no stored layout to keep up to
 * date.
 */
#include "uStatusLabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <QToolTip>
#include <algorithm>
#include <utility>
#include <vector>

#include "uGuard.h"

namespace {
const QString DetailsLink = QStringLiteral(" Details…");
}  // namespace

TStatusLabel::TStatusLabel(QWidget* parent) : QLabel(parent) {
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

// An empty message or a label without width gives no lines but counts as whole, so paintEvent
// returns before it asks for the last line.
TStatusLabel::TFittedText TStatusLabel::Fitted() const {
  TFittedText fitted;
  const QString message = text();
  if (message.isEmpty() || width() <= 0) return fitted;
  const QFontMetrics metrics(font());
  QTextLayout layout(message, font());
  QTextOption option;
  // A path has no spaces to break at: it breaks anywhere rather than run out
  // of the label.
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  std::vector<std::pair<int, int>> lines;
  // Each line needs its width before the next is created, since the next starts where this one
  // ended.
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width());
    lines.emplace_back(line.textStart(), line.textLength());
  }
  layout.endLayout();
  // With a height of 50 and a spacing of 16, three lines fit. A height of 10 gives 0, raised to 1
  // so that there is a last line to carry the link.
  const int room = std::max(1, height() / metrics.lineSpacing());
  fitted.Whole = static_cast<int>(lines.size()) <= room;
  const int shown = fitted.Whole ? static_cast<int>(lines.size()) : room;
  for (int i = 0; i < shown; ++i)
    fitted.Lines << message.mid(lines[i].first, lines[i].second).trimmed();
  if (!fitted.Whole) {
    // The last line that fits takes the rest of the message, cut short to
    // leave room for the link.
    const QString rest = message.mid(lines[static_cast<std::size_t>(shown - 1)].first);
    fitted.Lines.back() = metrics.elidedText(
        rest, Qt::ElideRight, std::max(0, width() - metrics.horizontalAdvance(DetailsLink)));
  }
  return fitted;
}

bool TStatusLabel::ShowsWholeText() const {
  return Fitted().Whole;
}

void TStatusLabel::ShowDetails() {
  QMessageBox box(QMessageBox::Information, window()->windowTitle(), text(), QMessageBox::Ok, this);
  box.setObjectName("StatusDetails");
  box.setTextInteractionFlags(Qt::TextSelectableByMouse);
  box.exec();
}

void TStatusLabel::paintEvent(QPaintEvent* /*event*/) {
  Guarded([this] {
    const TFittedText fitted = Fitted();
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QFontMetrics metrics(font());
    int top = 0;
    for (const QString& line : fitted.Lines) {
      // drawText places the baseline, hence the ascent added to the top of the line.
      painter.drawText(QPoint(0, top + metrics.ascent()), line);
      top += metrics.lineSpacing();
    }
    setCursor(fitted.Whole ? Qt::ArrowCursor : Qt::PointingHandCursor);
    if (fitted.Whole) return;
    // The loop has already moved top past the last line: after three lines of 16 it is 48, and the
    // link belongs at 32.
    const int lastTop = top - metrics.lineSpacing();
    const int linkLeft = metrics.horizontalAdvance(fitted.Lines.back());
    painter.setPen(palette().color(QPalette::Link));
    painter.drawText(QPoint(linkLeft, lastTop + metrics.ascent()), DetailsLink);
  });
}

void TStatusLabel::mouseReleaseEvent(QMouseEvent* event) {
  // A left click anywhere on the label counts, not just one on the link, as long as some text is
  // cut off.
  if (event->button() == Qt::LeftButton && !ShowsWholeText()) {
    Guarded([this] { ShowDetails(); });
    event->accept();
    return;
  }
  QLabel::mouseReleaseEvent(event);
}

bool TStatusLabel::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip && !text().isEmpty()) {
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
    return true;
  }
  return QLabel::event(event);
}
