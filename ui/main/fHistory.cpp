#include "fHistory.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "uGuard.h"
#include "uPatternRenderer.h"
#include "uPixelBuffer.h"
#include "uSettings.h"

namespace {
// Lengths at zoom 1; their uses multiply them by FZoom and cut the result to whole pixels.
constexpr int CellMargin = 10;
constexpr int CaptionHeight = 16;
// A session's heading takes a row of this height, not a whole cell's.
constexpr int HeadingHeight = 26;
constexpr double MinimumZoom = 0.25;
constexpr double MaximumZoom = 3;
// From zoom 1, four steps in give 2.44 and the fifth, 3.05, is held at 3. A step out from there
// gives 2.4, so the limit shifts the series of zooms.
constexpr double ZoomStep = 1.25;

// A thumbnail is 17 KB at the design size; beyond this many of those the
// cache starts over, so that scrolling through ten thousand generations
// keeps memory flat.
constexpr std::size_t ThumbnailsKept = 2000;
// A thumbnail may have to read its grid from the history file first: one
// paint draws at most this many new ones and leaves the rest to the next,
// so that a view zoomed out over thousands of generations stays responsive.
constexpr int NewThumbnailsPerPaint = 16;
// Nor read grids back for longer than this, once one was read: a grid read
// back may take tens of milliseconds when it is rebuilt from the one stored
// before it.
constexpr qint64 NewThumbnailsMillisecondsPerPaint = 40;
}  // namespace

// Paints only what is exposed, so a tree of thousands of nodes costs what the
// visible part costs.
class THistoryCanvas : public QWidget {
 public:
  explicit THistoryCanvas(TfrmHistory& window) : FWindow(window) {
    setObjectName("HistoryCanvas");
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    Guarded([&] {
      QPainter painter(this);
      FWindow.PaintCanvas(painter, event->rect());
    });
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) Guarded([&] { FWindow.CanvasClicked(event->pos()); });
  }
  void wheelEvent(QWheelEvent* event) override {
    if (!(event->modifiers() & Qt::ControlModifier)) {
      // Without Ctrl the event goes on to the scroll area, which scrolls.
      event->ignore();
      return;
    }
    Guarded([&] {
      // A purely horizontal turn has a y of 0 and changes nothing.
      if (event->angleDelta().y() > 0) FWindow.ZoomIn();
      if (event->angleDelta().y() < 0) FWindow.ZoomOut();
    });
    event->accept();
  }

 private:
  TfrmHistory& FWindow;
};

TfrmHistory::TfrmHistory(QWidget* owner, TImageEvolutionModel& model,
                         std::function<void(int node)> goTo)
    : QWidget(owner, Qt::Window), FModel(model), FGoTo(std::move(goTo)) {
  setObjectName("frmHistory");
  setWindowTitle("History");
  setFocusPolicy(Qt::StrongFocus);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  FScrollArea = new QScrollArea(this);
  FScrollArea->setObjectName("HistoryScrollArea");
  FScrollArea->setFocusPolicy(Qt::NoFocus);
  FScrollArea->setBackgroundRole(QPalette::Dark);
  FCanvas = new THistoryCanvas(*this);
  FScrollArea->setWidget(FCanvas);
  layout->addWidget(FScrollArea);
  resize(640, 300);
  KeepWindowPlace(*this);
  Refresh();
}

TfrmHistory::~TfrmHistory() = default;

QWidget* TfrmHistory::Canvas() const { return FCanvas; }

// The layout is a snapshot and must be taken anew when the tree gains nodes: PaintLinks walks the
// live tree but looks up each node's place in the layout.
void TfrmHistory::Refresh() {
  FLayout = LayOutHistory(FModel.History());
  // A node keeps its index, so the thumbnails stay valid; a tree started
  // over (smaller than before) drops them.
  if (FModel.History().Count() < static_cast<int>(FThumbnails.size())) FThumbnails.clear();
  ResizeCanvas();
  // The selection follows the current node. Without one it is dropped, since the old index need
  // not exist in the new layout.
  const int current = FModel.CurrentNode();
  if (current != TGenerationTree::NoNode)
    SelectNode(current);
  else
    FSelected = TGenerationTree::NoNode;
  FCanvas->update();
}

QSize TfrmHistory::ThumbnailRenderSize() const {
  // Zoomed in, a thumbnail is drawn at the size it is shown, not stretched;
  // zoomed out, the design size shrinks well and costs no more.
  const double scale = std::max(1.0, FZoom);
  return QSize(static_cast<int>(ThumbnailWidth * scale), static_cast<int>(ThumbnailHeight * scale));
}

// At zoom 1 this is the thumbnail plus 20 across and plus 36 down. Positions are multiples of this
// one truncated size, so that neighbouring cells meet without gaps at any zoom.
QSize TfrmHistory::CellSize() const {
  return QSize(static_cast<int>((ThumbnailWidth + CellMargin * 2) * FZoom),
               static_cast<int>((ThumbnailHeight + CaptionHeight + CellMargin * 2) * FZoom));
}

void TfrmHistory::ResizeCanvas() {
  const QSize cell = CellSize();
  // RowTop of the row after the last is the height of the whole tree. An empty tree still gets a
  // canvas of one pixel.
  FCanvas->resize(std::max(1, cell.width() * FLayout.Columns), std::max(1, RowTop(FLayout.Rows)));
}

QRect TfrmHistory::NodeRect(int node) const {
  const THistoryPlace& place = FLayout.Place(node);
  const QSize cell = CellSize();
  return QRect(QPoint(place.Column * cell.width(), RowTop(place.Row)), cell);
}

// Counts the headings above the row, as they are lower than cells. At zoom 1 with headings in rows
// 0 and 3, row 4 has two headings and two rows of cells above it, so it starts at twice the cell
// height plus 52.
int TfrmHistory::RowTop(int row) const {
  // The headings are in the order of their rows.
  const auto headingsAbove = std::lower_bound(
      FLayout.Headings.begin(), FLayout.Headings.end(), row,
      [](const THistoryHeading& heading, int before) { return heading.Row < before; });
  const int headings = static_cast<int>(headingsAbove - FLayout.Headings.begin());
  const int heading = static_cast<int>(HeadingHeight * FZoom);
  return (row - headings) * CellSize().height() + headings * heading;
}

// Finds by bisection the last row whose top is not below y, the inverse of RowTop. A y above the
// canvas gives row 0, one beyond the end gives the last row, and an empty layout gives 0.
int TfrmHistory::RowAt(int y) const {
  int first = 0;
  int last = std::max(FLayout.Rows - 1, 0);
  while (first < last) {
    // Rounded up so that the search ends: with first 2 and last 3 the middle is 3, while rounding
    // down would give 2 and could leave first unchanged for good.
    const int middle = (first + last + 1) / 2;
    if (RowTop(middle) <= y)
      first = middle;
    else
      last = middle - 1;
  }
  return first;
}

void TfrmHistory::SelectNode(int node) {
  FLayout.Place(node);  // Checked.
  FSelected = node;
  const QRect rect = NodeRect(node);
  // The margins are a whole cell to each side of the centre, so half of each neighbour comes into
  // view as well where there is room.
  FScrollArea->ensureVisible(rect.center().x(), rect.center().y(), rect.width(), rect.height());
  FCanvas->update();
}

void TfrmHistory::GoToSelected() {
  if (FSelected != TGenerationTree::NoNode) FGoTo(FSelected);
}

void TfrmHistory::SetZoom(double zoom) {
  FZoom = std::clamp(zoom, MinimumZoom, MaximumZoom);
  // The canvas needs its new size before SelectNode scrolls, because the scroll range follows from
  // it.
  ResizeCanvas();
  if (FSelected != TGenerationTree::NoNode) SelectNode(FSelected);
  FCanvas->update();
}

void TfrmHistory::ZoomIn() { SetZoom(FZoom * ZoomStep); }
void TfrmHistory::ZoomOut() { SetZoom(FZoom / ZoomStep); }

const QImage* TfrmHistory::Thumbnail(int node, bool& later) {
  const TGenerationTree& tree = FModel.History();
  const int images = tree.Summary(node).ImageCount;
  if (images == 0) return nullptr;
  const int image = std::min(tree.ShownPress(node).MostClicked, images - 1);
  const QSize size = ThumbnailRenderSize();
  // Known from the tree alone: a drawn thumbnail never reads its grid again.
  const auto drawn = FThumbnails.find(node);
  const bool sameImage = drawn != FThumbnails.end() && drawn->second.Image == image;
  if (sameImage && drawn->second.Picture.size() == size) return &drawn->second.Picture;
  // A grid that cannot be had (recording off, a damaged row) stays grey.
  const bool readBack = !tree.InMemory(node);
  if (FNewThumbnailsLeft == 0 ||
      (readBack && FReadBackThisPaint &&
       FPaintTime.elapsed() > NewThumbnailsMillisecondsPerPaint)) {
    later = FThumbnailsPending = true;
    // Drawn at another zoom: shown stretched until its turn comes.
    return sameImage ? &drawn->second.Picture : nullptr;
  }
  --FNewThumbnailsLeft;
  FReadBackThisPaint = FReadBackThisPaint || readBack;
  if (!tree.Kept(node)) return nullptr;
  const TRecordedGeneration record = tree.Record(node);
  if (image >= record.ImageCount()) return nullptr;
  auto genotypes = record.Genotypes.Unpack(&FModel.Population());
  TPixelBuffer bitmap(size.width(), size.height());
  RenderGenotype(*genotypes[static_cast<std::size_t>(image)], bitmap, 1, FModel.Noise(),
                 record.RenderOptions);
  // Larger thumbnails, fewer of them: the memory they take stays the same.
  const std::size_t kept = ThumbnailsKept * ThumbnailWidth * ThumbnailHeight /
                           static_cast<std::size_t>(size.width() * size.height());
  if (FThumbnails.size() >= kept) FThumbnails.clear();
  TThumbnail& thumbnail = FThumbnails[node];
  thumbnail.Picture = QImage(reinterpret_cast<const uchar*>(bitmap.Bits()), bitmap.Width(),
                             bitmap.Height(), bitmap.Width() * static_cast<qsizetype>(4),
                             QImage::Format_RGB32)
                          .copy();
  thumbnail.Image = image;
  ++FThumbnailRenders;
  return &thumbnail.Picture;
}

void TfrmHistory::PaintCanvas(QPainter& painter, const QRect& exposed) {
  // The budget and its flags belong to one paint and must be reset before the first call of
  // Thumbnail.
  FNewThumbnailsLeft = NewThumbnailsPerPaint;
  FThumbnailsPending = false;
  FReadBackThisPaint = false;
  FPaintTime.start();
  painter.fillRect(exposed, palette().dark());
  // Links go first so that the pictures cover them where they meet.
  PaintLinks(painter, exposed);
  const QSize cell = CellSize();
  const int firstColumn = exposed.left() / cell.width();
  const int lastColumn = exposed.right() / cell.width();
  const int firstRow = RowAt(exposed.top());
  const int lastRow = RowAt(exposed.bottom());
  // Walks all nodes, but those outside the exposed cells cost only a few comparisons.
  for (int node = 0; node < static_cast<int>(FLayout.Places.size()); ++node) {
    const THistoryPlace& place = FLayout.Places[static_cast<std::size_t>(node)];
    if (place.Column < firstColumn || place.Column > lastColumn || place.Row < firstRow ||
        place.Row > lastRow)
      continue;
    PaintNode(painter, node);
  }
  // Comes after the nodes because PaintHeading leaves a bold font in the painter, which PaintNode
  // would take over for its captions. Columns are not tested, since a heading may run across the
  // whole width.
  for (const THistoryHeading& heading : FLayout.Headings)
    if (heading.Row >= firstRow && heading.Row <= lastRow) PaintHeading(painter, heading);
  // Asked for from the event loop, so that this paint ends first and input gets its turn. With the
  // canvas as context, the call is dropped if the canvas is destroyed before.
  if (FThumbnailsPending) QTimer::singleShot(0, FCanvas, [canvas = FCanvas] { canvas->update(); });
}

void TfrmHistory::PaintHeading(QPainter& painter, const THistoryHeading& heading) {
  const int margin = static_cast<int>(CellMargin * FZoom);
  QFont bold = painter.font();
  bold.setBold(true);
  // At zoom 1 this is 9 points; at 0.25 it would be 2.25, so 6 is used.
  bold.setPointSizeF(std::max(6.0, 9 * FZoom));
  painter.setFont(bold);
  painter.setPen(palette().brightText().color());
  // Low in its row, near the tree it heads.
  painter.drawText(QRect(margin, RowTop(heading.Row), FCanvas->width() - margin,
                         static_cast<int>(HeadingHeight * FZoom)),
                   Qt::AlignLeft | Qt::AlignBottom,
                   QString::fromStdString(FModel.History().Heading(heading.Root)));
}

void TfrmHistory::PaintLinks(QPainter& painter, const QRect& exposed) {
  painter.setPen(QPen(palette().light().color(), std::max(1.0, 2 * FZoom)));
  const TGenerationTree& tree = FModel.History();
  for (int node = 0; node < tree.Count(); ++node) {
    const int parent = tree.Parent(node);
    if (parent == TGenerationTree::NoNode) continue;
    const QRect from = NodeRect(parent);
    const QRect to = NodeRect(node);
    // The rectangle around both cells holds the whole bent line, so a link that only passes
    // through the exposed part is still drawn.
    if (!exposed.intersects(from.united(to))) continue;
    // Across from the parent, then down to the branch's row.
    const QPoint start(from.right() - static_cast<int>(CellMargin * FZoom), from.center().y());
    // Children of one parent all turn at its right edge, so their vertical strokes fall together
    // into one trunk.
    const QPoint bend(from.right(), from.center().y());
    const QPoint corner(from.right(), to.center().y());
    const QPoint end(to.left() + static_cast<int>(CellMargin * FZoom), to.center().y());
    painter.drawLine(start, bend);
    painter.drawLine(bend, corner);
    painter.drawLine(corner, end);
  }
}

void TfrmHistory::PaintNode(QPainter& painter, int node) {
  const QRect cell = NodeRect(node);
  const int margin = static_cast<int>(CellMargin * FZoom);
  const QRect picture(cell.left() + margin, cell.top() + margin,
                      static_cast<int>(ThumbnailWidth * FZoom),
                      static_cast<int>(ThumbnailHeight * FZoom));
  bool later = false;
  if (const QImage* thumbnail = Thumbnail(node, later))
    painter.drawImage(picture, *thumbnail);
  else
    // Grey only for a grid that cannot be had; one not drawn yet is darker.
    painter.fillRect(picture, later ? palette().mid() : QBrush(Qt::gray));
  const bool current = node == FModel.CurrentNode();
  if (current || node == FSelected) {
    // Yellow marks the current node, even when it is selected too; a selected node gets the wider
    // pen, and a dotted one in the highlight colour if it is not current.
    painter.setPen(QPen(current ? QColor(Qt::yellow) : palette().highlight().color(),
                        node == FSelected ? 3 : 2,
                        node == FSelected && !current ? Qt::DotLine : Qt::SolidLine));
    // The right line of drawRect lies one pixel beyond QRect::right(), hence 1 and not 2: a
    // picture from 10 to 109 gets lines at 8 and 111, two pixels out on both sides.
    painter.drawRect(picture.adjusted(-2, -2, 1, 1));
  }
  const QString caption = Caption(node);
  QFont small = painter.font();
  small.setPointSizeF(std::max(5.0, 7.5 * FZoom));
  painter.setFont(small);
  painter.setPen(palette().brightText().color());
  // The caption may run on into the cell's right margin, which gives long numbers more room.
  painter.drawText(QRect(picture.left(), picture.bottom() + 2, picture.width() + margin,
                         static_cast<int>(CaptionHeight * FZoom)),
                   Qt::AlignLeft | Qt::AlignVCenter, caption);
}

// One click in generation 12 gives "12 · 1 click"; none gives "12 · 0 clicks".
QString TfrmHistory::Caption(int node) const {
  const TGenerationTree& tree = FModel.History();
  const int clicks = tree.ShownPress(node).TotalClicks;
  return QString("%1 · %2 %3")
      .arg(tree.Summary(node).GenerationNumber)
      .arg(clicks)
      .arg(clicks == 1 ? "click" : "clicks");
}

// A click both selects and goes to the node, while the arrow keys only select. An empty place does
// nothing.
void TfrmHistory::CanvasClicked(const QPoint& point) {
  const QSize cell = CellSize();
  const int node = FLayout.NodeAt(point.x() / cell.width(), RowAt(point.y()));
  if (node == TGenerationTree::NoNode) return;
  SelectNode(node);
  GoToSelected();
}

// Finds the nearest node in the same column, above for step -1 and below for +1, or NoNode. From
// row 5 with step -1, row 7 gives -2 and is dropped, row 3 gives 2 and row 1 gives 4; row 3 wins.
// The node itself gives 0 and is dropped too.
int TfrmHistory::NodeBeside(int node, int step) const {
  const THistoryPlace& place = FLayout.Place(node);
  int best = TGenerationTree::NoNode;
  for (int other = 0; other < static_cast<int>(FLayout.Places.size()); ++other) {
    const THistoryPlace& candidate = FLayout.Places[static_cast<std::size_t>(other)];
    if (candidate.Column != place.Column || (candidate.Row - place.Row) * step <= 0) continue;
    if (best == TGenerationTree::NoNode ||
        std::abs(candidate.Row - place.Row) < std::abs(FLayout.Place(best).Row - place.Row))
      best = other;
  }
  return best;
}

void TfrmHistory::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Scrolling done while the window was hidden worked with a viewport not yet laid out, so the
  // selection is brought into view again.
  Guarded([this] {
    if (FSelected != TGenerationTree::NoNode) SelectNode(FSelected);
  });
}

void TfrmHistory::keyPressEvent(QKeyEvent* event) {
  // A return inside the lambda leaves only the lambda, so this flag carries out whether the key
  // was ours. After an exception it is still true and the key counts as used.
  bool known = true;
  Guarded([&] {
    const TGenerationTree& tree = FModel.History();
    int next = TGenerationTree::NoNode;
    switch (event->key()) {
      case Qt::Key_Plus:
      // On many keyboards plus is the shifted equals key, so zooming in works without Shift.
      case Qt::Key_Equal:
        ZoomIn();
        return;
      case Qt::Key_Minus:
        ZoomOut();
        return;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        GoToSelected();
        return;
      default:
        break;
    }
    // Without a selection the arrows have no starting point and are passed on like unknown keys.
    if (FSelected == TGenerationTree::NoNode) {
      known = false;
      return;
    }
    switch (event->key()) {
      case Qt::Key_Left:
        next = tree.Parent(FSelected);
        break;
      case Qt::Key_Right:
        // Prefers the tree's forward child; a node without one falls back to its first child.
        next = tree.ForwardChild(FSelected);
        if (next == TGenerationTree::NoNode && !tree.Children(FSelected).empty())
          next = tree.Children(FSelected).front();
        break;
      case Qt::Key_Up:
        next = NodeBeside(FSelected, -1);
        break;
      case Qt::Key_Down:
        next = NodeBeside(FSelected, +1);
        break;
      default:
        known = false;
        return;
    }
    // At the edge of the tree the selection stays, but the key still counts as used.
    if (next != TGenerationTree::NoNode) SelectNode(next);
  });
  if (!known) QWidget::keyPressEvent(event);
}
