// A view that shows a 32-bit pixel buffer at scale 1, top-left aligned. The
// buffer is painted in place, never copied.
#pragma once

#include <QWidget>

#include "uPixelBuffer.h"
#include "uShownPicture.h"

class QMenu;
class QPainter;

class TImageView : public QWidget {
  Q_OBJECT

 public:
  explicit TImageView(QWidget* parent);

  TPixelBuffer& Bitmap() { return FBitmap; }
  const TPixelBuffer& Bitmap() const { return FBitmap; }
  // Free for the owner; the main window keeps the image's click count here.
  int Tag = 0;
  // Whether Tag is shown over the image, as "×2", while it is above 0. The
  // badge and the focus frame are painted over the image, never into Bitmap.
  bool ShowsClickBadge = false;
  // A padlock over the image's top-left corner: the image is kept as it is
  // in the following generations.
  bool ShowsLock = false;
  // What the badge shows now; empty while it is hidden.
  QString BadgeText() const;

  // Opened by a right click, the menu key or Shift+F10, after popupRequested.
  void SetPopupMenu(QMenu* menu) { FPopupMenu = menu; }
  // Opens the pop-up menu at Position (global), as a right click there does.
  void OpenPopupMenu(const QPoint& position);
  // Paints the buffer at once, not at the next turn of the event loop.
  void RepaintNow();

  // A picture is begun: the buffer sized to the view and cleared, the
  // picture it showed forgotten.
  void BeginPicture();
  // The buffer now holds the picture of Key, sharp and complete.
  void PictureDrawn(const TPictureKey& key) { FShownPicture.Remember(key, FBitmap); }
  // Whether the buffer still holds the picture of Key, untouched since it
  // was drawn: a redraw may leave it as it is.
  bool ShowsPicture(const TPictureKey& key) const { return FShownPicture.Shows(key, FBitmap); }
  // How many pictures were begun here, for the tests and benchmarks that
  // count what a redraw drew.
  int PicturesBegun() const { return FPicturesBegun; }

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
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void PaintOverlays(QPainter& painter);
  void PaintPadlock(QPainter& painter);

  static constexpr int FocusFrameWidth = 3;

  TPixelBuffer FBitmap;
  TShownPicture FShownPicture;
  int FPicturesBegun = 0;
  QMenu* FPopupMenu = nullptr;
  // The release that ends a double-click is not a click of its own.
  bool FReleaseEndsDoubleClick = false;
};
