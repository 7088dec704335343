/*
 * Every few milliseconds a timer goes through the top-level widgets, notes how many message boxes
 * are visible and presses OK in those not yet answered.
 */
#include "uBoxWatcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <algorithm>

namespace {
constexpr int PollMilliseconds = 5;
}  // namespace

TBoxWatcher::TBoxWatcher() {
  QObject::connect(&FPoller, &QTimer::timeout, [this] { Poll(); });
  FPoller.start(PollMilliseconds);
}

int TBoxWatcher::OpenBoxes() {
  int open = 0;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (qobject_cast<QMessageBox*>(widget) && widget->isVisible()) ++open;
  return open;
}

void TBoxWatcher::Poll() {
  // Counted before any box is answered, since answering one closes it.
  MostOpenAtOnce = std::max(MostOpenAtOnce, OpenBoxes());
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(widget);
    if (!box || !box->isVisible() || box->property("answered").toBool()) continue;
    // Marked before the click, so a later poll that still finds the box visible neither records
    // its text twice nor presses its button again.
    box->setProperty("answered", true);
    Texts.append(box->text());
    if (QAbstractButton* ok = box->button(QMessageBox::Ok))
      ok->click();
    else
      box->reject();
  }
}
