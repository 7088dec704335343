/*
 * Runs a program as a child process and returns its exit status with all it wrote. The constructor
 * forks with output and errors sent to two files in FCaptured, so a child that writes a lot never
 * blocks on a full pipe and its output can be read while it runs. Wait and WaitUpTo both finish in
 * Ended, which marks the child as collected; after that its process number may be reused and must
 * not be signalled.
 */
#include "uCliRunner.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "uFileBytes.h"

namespace {

constexpr const char* OutName = "stdout.txt";
constexpr const char* ErrorName = "stderr.txt";

int CreatedFile(const std::string& name) {
  const int descriptor = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (descriptor < 0) throw std::runtime_error("cannot create " + name);
  return descriptor;
}

// In the child, between fork and exec: only what the program needs.
[[noreturn]] void StartInChild(const TCliCommand& command, std::vector<std::string> argv, int out,
                               int error) {
  // The copies made by dup2 stay open across exec, while the originals close through O_CLOEXEC.
  dup2(out, STDOUT_FILENO);
  dup2(error, STDERR_FILENO);
  // As from a terminal, whatever the test runner ignores or blocks.
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // _exit skips the exit handlers and buffered output that fork copied from the test runner.
  if (!command.Folder.empty() && chdir(command.Folder.c_str()) != 0) _exit(126);
  for (const auto& [name, value] : command.Environment) setenv(name.c_str(), value.c_str(), 1);
  std::vector<char*> pointers;
  for (std::string& argument : argv) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  execv(pointers[0], pointers.data());
  _exit(127);
}

}  // namespace

TCliProcess::TCliProcess(const TCliCommand& command) {
  std::vector<std::string> argv = {command.Program.empty() ? VISARO_CLI : command.Program};
  argv.insert(argv.end(), command.Arguments.begin(), command.Arguments.end());
  const int out = CreatedFile(FCaptured.File(OutName));
  const int error = CreatedFile(FCaptured.File(ErrorName));
  FPid = fork();
  // Never returns in the child; in the parent argv is not moved from, so the message below can
  // still use it.
  if (FPid == 0) StartInChild(command, std::move(argv), out, error);
  close(out);
  close(error);
  if (FPid < 0) throw std::runtime_error("cannot start " + argv[0]);
}

TCliProcess::~TCliProcess() {
  if (FPid > 0 && !FWaited) {
    kill(FPid, SIGKILL);
    waitpid(FPid, nullptr, 0);
  }
}

std::string TCliProcess::OutputSoFar() const {
  return ReadBytes(FCaptured.File(OutName));
}

void TCliProcess::Signal(int signal) const {
  kill(FPid, signal);
}

TCliRun TCliProcess::Wait() {
  int status = 0;
  waitpid(FPid, &status, 0);
  return Ended(status);
}

std::optional<TCliRun> TCliProcess::WaitUpTo(std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    if (waitpid(FPid, &status, WNOHANG) == FPid) return Ended(status);
    // Checked after waitpid, so even a limit of 0 looks once. On nullopt the child is still
    // running.
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

TCliRun TCliProcess::Ended(int status) {
  FWaited = true;
  TCliRun run;
  // Death by signal is reported as shells do: SIGKILL, 9, gives 137.
  run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.Out = ReadBytes(FCaptured.File(OutName));
  run.Error = ReadBytes(FCaptured.File(ErrorName));
  return run;
}

TCliRun RunCommand(const TCliCommand& command) {
  return TCliProcess(command).Wait();
}

TCliRun RunShell(const std::string& commandLine, const std::filesystem::path& folder) {
  return RunCommand({.Arguments = {"-c", commandLine},
                     .Folder = folder,
                     .Environment = {{"CLI", VISARO_CLI}},
                     .Program = "/bin/sh"});
}
