// Answers every message box that opens while it lives, and counts how many
// were open at once.
#pragma once

#include <QStringList>
#include <QTimer>

class TBoxWatcher {
 public:
  TBoxWatcher();
  TBoxWatcher(const TBoxWatcher&) = delete;
  TBoxWatcher& operator=(const TBoxWatcher&) = delete;

  // The texts of the boxes answered, in order.
  QStringList Texts;
  // The most boxes seen on screen together.
  int MostOpenAtOnce = 0;

  // Message boxes visible now.
  static int OpenBoxes();

 private:
  // A timer runs inside the event loop of whatever box is open, so it also
  // sees boxes opened from inside another modal loop.
  QTimer FPoller;
  void Poll();
};
