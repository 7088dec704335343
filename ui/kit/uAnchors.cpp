#include "uAnchors.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <vector>

namespace {

// One edge pair (left/right or top/bottom) of AnchoredRect.
void AnchorSpan(int designStart, int designLength, int designParent, int parent, bool toStart,
                bool toEnd, int& start, int& length) {
  const int growth = parent - designParent;
  length = designLength;
  if (toStart && toEnd) {
    start = designStart;
    length = std::max(0, designLength + growth);
  } else if (toEnd) {
    start = designStart + growth;
  } else if (toStart) {
    start = designStart;
  } else {
    start = designStart + growth / 2;
  }
}

// Lives on a parent and re-places its anchored children at every resize.
class TAnchorKeeper : public QObject {
 public:
  static constexpr const char* Name = "AnchorKeeper";

  explicit TAnchorKeeper(QWidget* parent) : QObject(parent), FDesignSize(parent->size()) {
    setObjectName(Name);
    parent->installEventFilter(this);
  }

  void Add(QWidget* control, const QRect& design, TAnchors anchors) {
    FControls.push_back({control, design, anchors});
    Place(FControls.back(), static_cast<QWidget*>(this->parent())->size());
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize && watched == parent()) {
      const QSize size = static_cast<QWidget*>(watched)->size();
      for (const TAnchoredControl& control : FControls) Place(control, size);
    }
    return false;
  }

 private:
  struct TAnchoredControl {
    QPointer<QWidget> Control;
    QRect Design;
    TAnchors Anchors;
  };

  void Place(const TAnchoredControl& control, const QSize& size) const {
    if (control.Control)
      control.Control->setGeometry(
          AnchoredRect(control.Design, FDesignSize, size, control.Anchors));
  }

  QSize FDesignSize;
  std::vector<TAnchoredControl> FControls;
};

TAnchorKeeper& KeeperOf(QWidget* parent) {
  // Only the keeper carries its name among the parent's children.
  if (auto* keeper = parent->findChild<QObject*>(TAnchorKeeper::Name, Qt::FindDirectChildrenOnly))
    return *static_cast<TAnchorKeeper*>(keeper);
  return *new TAnchorKeeper(parent);
}

}  // namespace

QRect AnchoredRect(const QRect& design, const QSize& designParent, const QSize& parent,
                   TAnchors anchors) {
  int left, width, top, height;
  AnchorSpan(design.left(), design.width(), designParent.width(), parent.width(),
             anchors.testFlag(akLeft), anchors.testFlag(akRight), left, width);
  AnchorSpan(design.top(), design.height(), designParent.height(), parent.height(),
             anchors.testFlag(akTop), anchors.testFlag(akBottom), top, height);
  return {left, top, width, height};
}

void PlaceAnchored(QWidget* control, const QRect& design, TAnchors anchors) {
  KeeperOf(control->parentWidget()).Add(control, design, anchors);
}

QMargins FrameMarginsOf(QWidget& window) {
  // The native window must exist for the window system to tell its frame.
  // Asking for it marks the window native, and Qt would then give every
  // control of the window's parent widget a native window of its own.
  const bool siblingsLeftAlone =
      QCoreApplication::testAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
  QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings, true);
  window.winId();
  QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings, siblingsLeftAlone);
  return window.windowHandle() ? window.windowHandle()->frameMargins() : QMargins();
}

void CentreOnScreen(QWidget& window) {
  const QSize outer = window.size().grownBy(FrameMarginsOf(window));
  // A window's position is that of its frame.
  window.move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, outer,
                                  window.screen()->availableGeometry())
                  .topLeft());
}

void SetOuterSize(QWidget& window, const QSize& outer, bool centre) {
  window.resize(outer.shrunkBy(FrameMarginsOf(window)));
  if (centre) CentreOnScreen(window);
}

TBesidePlace PlaceBeside(const QRect& mainFrame, const QSize& frame, const QRect& screen, int gap) {
  TBesidePlace place;
  place.MainWindow = mainFrame.topLeft();
  const int screenRight = screen.left() + screen.width();
  const int mainRight = mainFrame.left() + mainFrame.width();
  const int top = std::max(
      screen.top(), std::min(mainFrame.top(), screen.top() + screen.height() - frame.height()));
  place.Window.setY(top);
  if (mainRight + gap + frame.width() <= screenRight) {
    place.Window.setX(mainRight + gap);
    return place;
  }
  if (mainFrame.left() - gap - frame.width() >= screen.left()) {
    place.Window.setX(mainFrame.left() - gap - frame.width());
    return place;
  }
  if (mainFrame.width() + gap + frame.width() <= screen.width()) {
    // The smaller move of the two: the main window to the left with the
    // window on its right, or to the right with the window on its left.
    const int leftForRight = screenRight - frame.width() - gap - mainFrame.width();
    const int leftForLeft = screen.left() + frame.width() + gap;
    const bool windowOnTheRight = mainFrame.left() - leftForRight <= leftForLeft - mainFrame.left();
    const int mainLeft = windowOnTheRight ? leftForRight : leftForLeft;
    place.MainWindow.setX(mainLeft);
    place.Window.setX(windowOnTheRight ? mainLeft + mainFrame.width() + gap
                                       : mainLeft - gap - frame.width());
    return place;
  }
  place.Overlaps = true;
  const bool moreRoomOnTheRight = screenRight - mainRight >= mainFrame.left() - screen.left();
  place.Window.setX(moreRoomOnTheRight ? std::max(screen.left(), screenRight - frame.width())
                                       : screen.left());
  return place;
}
