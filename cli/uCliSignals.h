// How visaro-cli ends at SIGINT (Ctrl-C), SIGTERM and SIGHUP: at once,
// whatever a command is doing. The temporary files of the saves in progress
// are removed, so that no part of a file is left and a file already under
// the name stays as it was; the command's stop line is printed; and the
// program ends by the signal, as a shell expects of it.
#pragma once

#include <functional>
#include <string>

// Makes one thread wait for the three signals and every other thread leave
// them to it. Call first in main, before any other thread starts. The stop
// line is "visaro-cli COMMAND: stopped" until SetStopLine changes it.
void StopPromptlyOnSignals(const std::string& command);

// The line printed when a signal stops the command.
void SetStopLine(const std::string& line);

// While it lives, the first SIGINT calls Request (on the thread that waits
// for the signals) and the command stops by itself, where it likes; a
// second SIGINT, SIGTERM and SIGHUP still end the program at once.
class TInterruptRequest {
 public:
  explicit TInterruptRequest(std::function<void()> request);
  ~TInterruptRequest();
  TInterruptRequest(const TInterruptRequest&) = delete;
  TInterruptRequest& operator=(const TInterruptRequest&) = delete;
};
