#include "uGuiTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {
constexpr int PollMilliseconds = 10;
constexpr int GiveUpAfterPolls = 500;
}  // namespace

QTimer* WhenModalShown(std::function<bool(QWidget&)> answer) {
  auto* timer = new QTimer(qApp);
  auto polls = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, polls, answer] {
    QWidget* modal = QApplication::activeModalWidget();
    if ((modal && modal->isVisible() && answer(*modal)) || ++*polls > GiveUpAfterPolls) {
      timer->stop();
      timer->deleteLater();
    }
  });
  timer->start(PollMilliseconds);
  return timer;
}

TErrorBoxes::TErrorBoxes(int count) {
  for (int i = 0; i < count; ++i) {
    FPollers.emplace_back(WhenModalShown([this](QWidget& widget) {
      auto* box = qobject_cast<QMessageBox*>(&widget);
      // Each poller takes one box; a box stays the active modal widget until
      // its loop has seen the click.
      if (!box || box->property("answered").toBool()) return false;
      box->setProperty("answered", true);
      Texts.append(box->text());
      Icons.push_back(box->icon());
      box->button(QMessageBox::Ok)->click();
      return true;
    }));
  }
}

TErrorBoxes::~TErrorBoxes() {
  for (const QPointer<QTimer>& poller : FPollers) delete poller.data();
}

namespace {
void SendMouse(QWidget* widget, QEvent::Type type, QPoint position, Qt::MouseButtons buttons) {
  QMouseEvent event(type, position, widget->mapToGlobal(position), Qt::LeftButton, buttons, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}
}  // namespace

void DoubleClick(QWidget* widget, QPoint position) {
  if (position.isNull()) position = widget->rect().center();
  SendMouse(widget, QEvent::MouseButtonPress, position, Qt::LeftButton);
  SendMouse(widget, QEvent::MouseButtonRelease, position, Qt::NoButton);
  SendMouse(widget, QEvent::MouseButtonDblClick, position, Qt::LeftButton);
  SendMouse(widget, QEvent::MouseButtonRelease, position, Qt::NoButton);
}

void ChooseFromContextMenu(QWidget* widget, QAction* item) {
  const QPoint position = widget->rect().center();
  QTest::mouseMove(widget, position);
  QContextMenuEvent event(QContextMenuEvent::Mouse, position, widget->mapToGlobal(position));
  QApplication::sendEvent(widget, &event);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  if (!menu) return;
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
}

void ProcessEventsAndDeletes() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}
