// SIGINT through a pipe: the handler writes one byte, which is all it may safely do; a thread
// of the watch reads it and makes the call.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <thread>

#include "CtrlC.h"

namespace Vexo {

namespace {

constexpr char kInterrupt = 'i';
constexpr char kStop = 's';

std::atomic<int> gWriteEnd{-1};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may use lock-free atomics only");

extern "C" void OnInterrupt(int /*signal*/) {
  const int savedErrno = errno;
  const int fd = gWriteEnd.load();
  if (fd >= 0) {
    [[maybe_unused]] const ssize_t n = write(fd, &kInterrupt, 1);
  }
  errno = savedErrno;
}

}  // namespace

class CtrlCWatch::Watching {
 public:
  explicit Watching(std::function<void()> interrupted) : interrupted_(std::move(interrupted)) {
    if (pipe(fds_) != 0) throw std::runtime_error("no pipe for the Ctrl-C watch");
    for (const int fd : fds_) fcntl(fd, F_SETFD, FD_CLOEXEC);
    thread_ = std::thread([this] { Watch(); });
    gWriteEnd.store(fds_[1]);
    struct sigaction ours {};
    ours.sa_handler = OnInterrupt;
    sigemptyset(&ours.sa_mask);
    // The interrupted calls carry on: the watch, not an EINTR, tells the program.
    ours.sa_flags = SA_RESTART;
    sigaction(SIGINT, nullptr, &before_);
    // Ignored on purpose (a background job of a script, nohup): it stays ignored.
    installed_ = before_.sa_handler != SIG_IGN || (before_.sa_flags & SA_SIGINFO) != 0;
    if (installed_) sigaction(SIGINT, &ours, nullptr);
  }

  ~Watching() {
    if (installed_) sigaction(SIGINT, &before_, nullptr);
    gWriteEnd.store(-1);
    [[maybe_unused]] const ssize_t n = write(fds_[1], &kStop, 1);
    thread_.join();
    close(fds_[0]);
    close(fds_[1]);
  }

  Watching(const Watching&) = delete;
  Watching& operator=(const Watching&) = delete;
  Watching(Watching&&) = delete;
  Watching& operator=(Watching&&) = delete;

 private:
  void Watch() {
    for (;;) {
      char byte = 0;
      const ssize_t n = read(fds_[0], &byte, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0 || byte == kStop) return;
      interrupted_();
    }
  }

  std::function<void()> interrupted_;
  int fds_[2] = {-1, -1};
  struct sigaction before_ {};
  bool installed_ = false;
  std::thread thread_;
};

CtrlCWatch::CtrlCWatch(std::function<void()> interrupted)
    : watching_(std::make_unique<Watching>(std::move(interrupted))) {}

CtrlCWatch::~CtrlCWatch() = default;

}  // namespace Vexo
