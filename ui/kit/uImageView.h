// A view that shows a 32-bit pixel buffer at scale 1, top-left aligned. The
// buffer is painted in place, never copied.
#pragma once

#include <QWidget>

#include "uPixelBuffer.h"

class QMenu;

class TImageView : public QWidget {
  Q_OBJECT

 public:
  explicit TImageView(QWidget* parent);

  TPixelBuffer& Bitmap() { return FBitmap; }
  const TPixelBuffer& Bitmap() const { return FBitmap; }
  // Free for the owner; the main window keeps the image's click count here.
  int Tag = 0;

  // Opened by a right click, after popupRequested.
  void SetPopupMenu(QMenu* menu) { FPopupMenu = menu; }
  // Paints the buffer at once, not at the next turn of the event loop.
  void RepaintNow();

 signals:
  void clicked();
  void doubleClicked();
  void mouseMoved();
  // The pointer is over this view and its menu is about to open.
  void popupRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  TPixelBuffer FBitmap;
  QMenu* FPopupMenu = nullptr;
  // The release that ends a double-click is not a click of its own.
  bool FReleaseEndsDoubleClick = false;
};
