// The History window: the tree of every grid of every recorded session, one
// node per generation with a thumbnail of its best liked image, its
// generation number and its clicks, each session under a heading with its
// start. Clicking a node, or Enter on the selected one, makes it the
// grid; the arrows move through the tree, Ctrl+wheel and +/- zoom.
#pragma once

#include <QWidget>
#include <functional>
#include <unordered_map>

#include <QElapsedTimer>
#include <QImage>

#include "uHistoryLayout.h"
#include "uImageEvolutionModel.h"

class QScrollArea;
class THistoryCanvas;

class TfrmHistory : public QWidget {
  Q_OBJECT

 public:
  static constexpr int ThumbnailWidth = 84;
  static constexpr int ThumbnailHeight = 51;

  // GoTo makes a node the grid; the main window redraws it.
  TfrmHistory(QWidget* owner, TImageEvolutionModel& model, std::function<void(int node)> goTo);
  ~TfrmHistory() override;

  // The tree changed: lays it out again and selects the grid shown.
  void Refresh();
  int SelectedNode() const { return FSelected; }
  void SelectNode(int node);
  // Makes the selected node the grid.
  void GoToSelected();
  double Zoom() const { return FZoom; }
  void SetZoom(double zoom);
  void ZoomIn();
  void ZoomOut();
  const THistoryLayout& Layout() const { return FLayout; }
  // The node's cell on the canvas, at the current zoom.
  QRect NodeRect(int node) const;
  QWidget* Canvas() const;
  // The generation number and the clicks the grid comes back with, as the
  // node shows them.
  QString Caption(int node) const;
  QScrollArea* ScrollArea() const { return FScrollArea; }
  // How many thumbnails were rendered so far: each node once while its kept
  // image and the zoom's size stay the same.
  int ThumbnailRenders() const { return FThumbnailRenders; }

  // For the canvas.
  void PaintCanvas(class QPainter& painter, const QRect& exposed);
  void CanvasClicked(const QPoint& point);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  // The viewport has its size only now: the selected node is scrolled to.
  void showEvent(QShowEvent* event) override;

 private:
  struct TThumbnail {
    int Image = -1;
    QImage Picture;
  };
  TImageEvolutionModel& FModel;
  std::function<void(int)> FGoTo;
  QScrollArea* FScrollArea;
  THistoryCanvas* FCanvas;
  THistoryLayout FLayout;
  int FSelected = TGenerationTree::NoNode;
  double FZoom = 1;
  std::unordered_map<int, TThumbnail> FThumbnails;
  int FThumbnailRenders = 0;
  int FNewThumbnailsLeft = 0;
  bool FThumbnailsPending = false;
  bool FReadBackThisPaint = false;
  QElapsedTimer FPaintTime;

  QSize CellSize() const;
  // The size a thumbnail is rendered at for the zoom.
  QSize ThumbnailRenderSize() const;
  // Rows are a cell high, a heading's row less: where a row begins, and the
  // row at a height of the canvas.
  int RowTop(int row) const;
  int RowAt(int y) const;
  void ResizeCanvas();
  // Null for a grid that cannot be had, or (Later) one left to the next paint.
  const QImage* Thumbnail(int node, bool& later);
  void PaintNode(QPainter& painter, int node);
  void PaintHeading(QPainter& painter, const THistoryHeading& heading);
  void PaintLinks(QPainter& painter, const QRect& exposed);
  // The node in the same column nearest above (Step -1) or below (+1).
  int NodeBeside(int node, int step) const;
};
