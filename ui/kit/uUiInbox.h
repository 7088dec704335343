// Work that other threads hand to the user-interface thread. They post
// functions; while the inbox is started, a timer on the user-interface thread
// runs what was posted, in order, through the error boundary. The hand-over is
// a plain std::mutex, which ThreadSanitizer follows, where Qt's own queued
// calls synchronise inside Qt, out of its sight.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <mutex>
#include <vector>

class TUiInbox : public QObject {
 public:
  // Owner: the object on whose thread the posted work runs.
  explicit TUiInbox(QObject* owner);

  // From any thread.
  void Post(std::function<void()> work);
  // On the owner's thread: from now on runs what is posted every few
  // milliseconds, until a turn finds nothing posted and Idle true (the
  // threads that post are done).
  void Start(std::function<bool()> idle);
  // Runs what was posted so far; one turn of the timer.
  void RunPosted();

 private:
  static constexpr int IntervalMs = 30;
  std::mutex FMutex;
  std::vector<std::function<void()>> FPosted;
  std::function<bool()> FIdle;
  QTimer FTimer;

  bool NothingPosted();
};
