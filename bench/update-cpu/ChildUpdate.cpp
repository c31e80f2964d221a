/*
 * Starts a program with its standard input fed from a pipe, waits for it to end and takes its
 * times and context switches from wait4. If the program may end before reading its input, the
 * caller must ignore SIGPIPE, or the write here ends the caller. Failures come back as ok false.
 */
#include "ChildUpdate.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

extern char** environ;  // NOLINT(readability-redundant-declaration): posix_spawn's environment

namespace UpdateCpu {

namespace {

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

}  // namespace

ChildFigures RunChild(const std::vector<std::string>& argv, const std::string& input) {
  ChildFigures figures;
  int in[2];
  // Close-on-exec keeps the write end out of the child; holding it, the child would never see its
  // input end. The copy that adddup2 puts on standard input stays open.
  if (pipe2(in, O_CLOEXEC) != 0) return figures;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> copy = argv;
  std::vector<char*> args;
  args.reserve(copy.size() + 1);
  for (auto& a : copy) args.push_back(a.data());
  args.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  // The whole input at once: the program takes it as it asks for it.
  const bool written = write(in[1], input.data(), input.size()) == static_cast<ssize_t>(input.size());
  close(in[1]);
  // Checked only here, once both pipe ends are closed, so a failed spawn leaks neither.
  if (spawned != 0) return figures;
  int status = 0;
  rusage usage{};
  pid_t waited = -1;
  do {
    waited = wait4(pid, &status, 0, &usage);
  } while (waited < 0 && errno == EINTR);
  if (waited != pid) return figures;
  figures.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  figures.cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  figures.voluntarySwitches = usage.ru_nvcsw;
  figures.involuntarySwitches = usage.ru_nivcsw;
  figures.ok = written && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return figures;
}

}  // namespace UpdateCpu
