// Key presses on a POSIX terminal: non-canonical mode without echo for the length of one read,
// so that a key counts without Enter and only the keys meant to be shown are shown. The
// terminal's own settings come back on every way out of the read, a fatal signal included.
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "Keys.h"

namespace TiloUpdate::keys {

namespace {

// Shared with the signal handler, hence plain globals.
termios gSaved{};
volatile std::sig_atomic_t gRaw = 0;

void RestoreTerminal() {
  if (gRaw != 0) {
    tcsetattr(STDIN_FILENO, TCSANOW, &gSaved);
    gRaw = 0;
  }
}

void EnterRawMode() {
  termios raw = gSaved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  gRaw = 1;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
}

extern "C" void OnSignal(int signal) {
  const bool wasRaw = gRaw != 0;
  RestoreTerminal();
  // Let the signal do what it would have done: end the process, or stop it (Ctrl-Z).
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(signal, &standard, nullptr);
  raise(signal);
  // Still here: the process was stopped and has been continued, in the middle of a read.
  struct sigaction ours {};
  ours.sa_handler = OnSignal;
  sigemptyset(&ours.sa_mask);
  ours.sa_flags = SA_RESTART | SA_NODEFER;
  sigaction(signal, &ours, nullptr);
  if (wasRaw) EnterRawMode();
}

void InstallHandlersOnce() {
  static const bool installed = [] {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // Not deferred: the handler raises the signal again, and it must arrive at once.
    action.sa_flags = SA_RESTART | SA_NODEFER;
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP}) {
      // One ignored on purpose (nohup, a background job started by a script) stays ignored.
      struct sigaction before {};
      sigaction(s, nullptr, &before);
      if ((before.sa_flags & SA_SIGINFO) == 0 && before.sa_handler == SIG_IGN) continue;
      sigaction(s, &action, nullptr);
    }
    return true;
  }();
  (void)installed;
}

class RawTerminal {
 public:
  RawTerminal() : active_(isatty(STDIN_FILENO) != 0 && tcgetattr(STDIN_FILENO, &gSaved) == 0) {
    if (!active_) return;
    InstallHandlersOnce();
    EnterRawMode();
  }
  ~RawTerminal() {
    if (active_) RestoreTerminal();
  }
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;

 private:
  bool active_;
};

}  // namespace

std::optional<char> ReadKeyPress(Echo echo) {
  char key = 0;
  ssize_t n = 0;
  {
    RawTerminal terminal;
    do {
      n = read(STDIN_FILENO, &key, 1);
    } while (n < 0 && errno == EINTR);
  }
  if (n != 1) return std::nullopt;
  if (echo == Echo::Shown) {
    // The result is not looked at: an unwritable console loses only the echo.
    [[maybe_unused]] const ssize_t written = write(STDOUT_FILENO, &key, 1);
  }
  return key;
}

}  // namespace TiloUpdate::keys
