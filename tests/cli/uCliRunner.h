// visaro-cli (or a shell around it) run as a separate program, the way a
// user runs it: in a folder of the test's choice, with its standard output
// and error caught in files and its exit status kept.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "uScratchFolder.h"

struct TCliRun {
  // The exit code, or 128 + the signal that ended the program, as a shell shows it.
  int ExitCode = -1;
  std::string Out;
  std::string Error;
};

struct TCliCommand {
  std::vector<std::string> Arguments;
  // The working folder; the test's own when empty.
  std::filesystem::path Folder{};
  // Set in the program's environment on top of the test's.
  std::vector<std::pair<std::string, std::string>> Environment{};
  // The program to start; visaro-cli when empty.
  std::string Program{};
};

// A started program; killed at the end unless waited for.
class TCliProcess {
 public:
  explicit TCliProcess(const TCliCommand& command);
  ~TCliProcess();
  TCliProcess(const TCliProcess&) = delete;
  TCliProcess& operator=(const TCliProcess&) = delete;

  std::string OutputSoFar() const;
  void Signal(int signal) const;
  TCliRun Wait();
  // Waits for the program to end, at most Limit; nothing when it has not.
  std::optional<TCliRun> WaitUpTo(std::chrono::seconds limit);

 private:
  TScratchFolder FCaptured;
  pid_t FPid = -1;
  bool FWaited = false;

  TCliRun Ended(int status);
};

TCliRun RunCommand(const TCliCommand& command);
// Runs a shell command line in Folder; $CLI names visaro-cli.
TCliRun RunShell(const std::string& commandLine, const std::filesystem::path& folder);
