// Controls that keep their distance to chosen edges of their parent as the
// parent is resized: the design places every control at fixed coordinates
// and says which edges it follows.
#pragma once

#include <QFlags>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

enum TAnchor { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
Q_DECLARE_FLAGS(TAnchors, TAnchor)
Q_DECLARE_OPERATORS_FOR_FLAGS(TAnchors)

inline constexpr TAnchors akAll = TAnchors(akLeft | akTop | akRight | akBottom);

// Where a control designed at Design inside a parent of DesignParent goes
// when the parent has Parent's size. An edge the control is anchored to keeps
// its distance to that edge of the parent; with both opposite edges anchored
// the control stretches, with neither it keeps its offset from the centre.
QRect AnchoredRect(const QRect& design, const QSize& designParent, const QSize& parent,
                   TAnchors anchors);

// Places Control at Design inside its parent and keeps it anchored from now
// on; the parent's current size is the design size.
void PlaceAnchored(QWidget* control, const QRect& design, TAnchors anchors);

// Gives a window the outer size Outer, frame included as far as the window
// system tells the frame before the window is shown (without a window
// manager there is none), and centres it on its screen when Centre is true.
void SetOuterSize(QWidget& window, const QSize& outer, bool centre);

// The frame the window system puts around a window, as far as it tells it
// before the window is shown.
QMargins FrameMarginsOf(QWidget& window);

// Centres a window, frame included, on its screen.
void CentreOnScreen(QWidget& window);

// Where a window goes beside a main window, frames included: right of it,
// or left of it, where the screen has room; otherwise, when the two fit on
// the screen side by side, the main window moves over as little as makes
// room; otherwise the window takes the side with more room and overlaps the
// main window, which its opener keeps above it.
struct TBesidePlace {
  QPoint Window;
  QPoint MainWindow;
  bool Overlaps = false;
};
TBesidePlace PlaceBeside(const QRect& mainFrame, const QSize& frame, const QRect& screen, int gap);
