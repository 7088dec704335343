// The manual the Help menu opens: the README the program was built with,
// its pictures included, in a window of its own with the headings as
// contents and a find field. The text is built into the program, so that
// it is there however the program was installed.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;

class TfrmManual : public QWidget {
  Q_OBJECT

 public:
  // Where the built-in manual lives among the program's resources.
  static constexpr const char* Source = "qrc:/manual/README.md";

  explicit TfrmManual(QWidget* owner);

  // Scrolls to the heading of the contents item.
  void tvContentsClick(QTreeWidgetItem* item);
  // The next place of the find field's text after the cursor, from the top
  // again after the last; says so when there is none.
  void edFindReturn();

 private:
  QTreeWidget* tvContents;
  QTextBrowser* tbManual;
  QLineEdit* edFind;
  QLabel* Label_Find;

  void FillContents();
};
