// Driving the program's windows from tests: modal dialogs answered from a
// timer, double-clicks as the window system sends them, pop-up menus.
#pragma once

#include <QMessageBox>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <vector>

class QAction;
class QDialog;
class QMenu;
class QWidget;

// Calls Answer with the next modal dialog of type T once it shows (polling
// from a timer, so that it runs inside the dialog's own event loop). Gives up
// after a few seconds, so that a dialog that never comes fails the test
// instead of hanging it. Answer returns whether it took the dialog. The
// returned timer stops polling when deleted.
QTimer* WhenModalShown(std::function<bool(QWidget&)> answer);

template <class T>
QTimer* AnswerModal(std::function<void(T&)> answer) {
  return WhenModalShown([answer](QWidget& widget) {
    auto* dialog = qobject_cast<T*>(&widget);
    if (!dialog) return false;
    answer(*dialog);
    return true;
  });
}

// Answers the error boxes shown during its lifetime with OK and collects
// their texts.
class TErrorBoxes {
 public:
  // Up to Count boxes, one after the other.
  explicit TErrorBoxes(int count = 1);
  ~TErrorBoxes();
  TErrorBoxes(const TErrorBoxes&) = delete;
  TErrorBoxes& operator=(const TErrorBoxes&) = delete;

  QStringList Texts;
  std::vector<QMessageBox::Icon> Icons;

 private:
  std::vector<QPointer<QTimer>> FPollers;
};

// Press, release, double-click, release: what a quick double-click sends.
void DoubleClick(QWidget* widget, QPoint position = {});

// Opens the widget's context menu as a right click does and chooses Item.
void ChooseFromContextMenu(QWidget* widget, QAction* item);

// Runs pending events, deferred deletes included.
void ProcessEventsAndDeletes();
