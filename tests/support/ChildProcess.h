// Runs a piece of a test in a child process of its own and tells how that process ended: for
// behaviour that ends or stops the process, such as its answer to a signal. POSIX only.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

namespace VexoLib::testing {

struct ChildEnding {
  int exitCode = -1;      // when it exited
  int signal = 0;         // when a signal ended it
  int stoppedBy = 0;      // when it stopped on the way; it is then continued
  std::string outAtStop;  // its standard output by the time it stopped
  std::string out;        // its whole standard output
  std::string err;        // its whole standard error
};

// What a child writes goes straight to its standard output: no buffer stays behind when it is
// ended by a signal.
inline void SayInChild(std::string_view text) {
  [[maybe_unused]] const ssize_t n = write(STDOUT_FILENO, text.data(), text.size());
}

namespace child_detail {
inline std::string ReadAvailable(int fd) {
  std::string text;
  char buffer[512];
  ssize_t n = 0;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
  return text;
}
}  // namespace child_detail

// The body runs in the child, which exits with 0 after it, unless the body ended it otherwise.
// Fork from a test whose process runs no other thread.
inline ChildEnding RunInChild(const std::function<void()>& body) {
  int out[2] = {-1, -1};
  int err[2] = {-1, -1};
  ChildEnding ending;
  if (pipe(out) != 0 || pipe(err) != 0) return ending;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    for (const int fd : {out[0], out[1], err[0], err[1]}) close(fd);
    // A process group of its own: a stop in an orphaned group would be discarded.
    setpgid(0, 0);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    body();
    _exit(0);
  }
  close(out[1]);
  close(err[1]);
  fcntl(out[0], F_SETFL, O_NONBLOCK);
  int status = 0;
  while (pid > 0 && waitpid(pid, &status, WUNTRACED) == pid && WIFSTOPPED(status)) {
    ending.stoppedBy = WSTOPSIG(status);
    ending.outAtStop = child_detail::ReadAvailable(out[0]);
    kill(pid, SIGCONT);
  }
  if (WIFEXITED(status)) ending.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) ending.signal = WTERMSIG(status);
  ending.out = ending.outAtStop + child_detail::ReadAvailable(out[0]);
  ending.err = child_detail::ReadAvailable(err[0]);
  close(out[0]);
  close(err[0]);
  return ending;
}

}  // namespace VexoLib::testing
