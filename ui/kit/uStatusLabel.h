// A label for messages that may be longer than its room, such as a path the
// history was moved to: it shows the lines that fit, a long word broken
// where it must be, and when some do not fit it ends with "Details…", which
// a click opens in a box with the whole message. Its text() is the whole
// message, and so is its tool tip.
#pragma once

#include <QLabel>
#include <QStringList>

class TStatusLabel : public QLabel {
  Q_OBJECT

 public:
  explicit TStatusLabel(QWidget* parent);

  // Whether every line of the message is on show.
  bool ShowsWholeText() const;
  // The box with the whole message, as a click on "Details…" opens it.
  void ShowDetails();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  struct TFittedText {
    QStringList Lines;
    bool Whole = true;
  };
  TFittedText Fitted() const;
};
