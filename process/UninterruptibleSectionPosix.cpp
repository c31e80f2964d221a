// The section on POSIX. Process-wide handlers, because any thread of the process may be the one
// a signal is delivered to, the device library's own included. A handler only records the
// request in one atomic word and wakes a notifier thread, which writes the notice outside
// signal context; the close takes the word in one step and delivers what it holds.
#include <semaphore.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <thread>

#include "UninterruptibleSection.h"

namespace Process {

namespace {

constexpr int kHeld = SIGTSTP;
// A continue cancels a stop that is still held: the user took the stop back (`kill -CONT`, a
// job control's continue), and it is not applied at the close.
constexpr int kContinue = SIGCONT;
constexpr std::array kCaught{SIGINT, SIGTERM, SIGHUP, SIGQUIT, kHeld, kContinue};

// The word a handler records into. The first deferred signal's number sits above the flags.
constexpr unsigned kOpenFlag = 1U << 0;
constexpr unsigned kStopHeldFlag = 1U << 1;
constexpr unsigned kNoticeWantedFlag = 1U << 2;
constexpr unsigned kSignalShift = 8;

std::atomic<unsigned> gState{0};
static_assert(std::atomic<unsigned>::is_always_lock_free,
              "a signal handler may use lock-free atomics only");

// Posted by the handler of the first request and by the close. Made once and never destroyed:
// a handler that was already under way when a section closed may still post to it.
sem_t gWake{};
std::once_flag gWakeMade;

std::atomic<bool> gSectionOpen{false};

int FirstDeferred(unsigned state) { return static_cast<int>(state >> kSignalShift); }

extern "C" void OnRequest(int signal) {
  const int savedErrno = errno;
  unsigned state = gState.load();
  unsigned next = 0;
  if (signal == kContinue) {
    // Nothing to tell, and nothing to deliver once the section has closed: the process goes on
    // either way.
    while ((state & kOpenFlag) != 0 &&
           !gState.compare_exchange_weak(state, state & ~kStopHeldFlag)) {
    }
    errno = savedErrno;
    return;
  }
  do {
    if ((state & kOpenFlag) == 0) break;
    next = state | kNoticeWantedFlag;
    if (signal == kHeld) {
      next |= kStopHeldFlag;
    } else if (FirstDeferred(state) == 0) {
      next |= static_cast<unsigned>(signal) << kSignalShift;
    }
  } while (!gState.compare_exchange_weak(state, next));

  if ((state & kOpenFlag) == 0) {
    // The section closed while this signal was on its way, and the disposition from before is
    // back: the signal meets it as soon as this handler returns.
    raise(signal);
  } else if ((state & kNoticeWantedFlag) == 0) {
    sem_post(&gWake);
  }
  errno = savedErrno;
}

void WriteToStandardError(const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(STDERR_FILENO, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // An unwritable standard error loses the notice, and nothing else.
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

class UninterruptibleSection::Open {
 public:
  explicit Open(Notice notice) : notice_(std::move(notice)) {
    std::call_once(gWakeMade, [] { sem_init(&gWake, 0, 0); });
    // Open before any handler is in place, so that a handler never finds its own section shut.
    gState.store(kOpenFlag);
    notifier_ = std::thread([this] { Notify(); });

    struct sigaction ours {};
    ours.sa_handler = OnRequest;
    sigemptyset(&ours.sa_mask);
    for (const int s : kCaught) sigaddset(&ours.sa_mask, s);
    // The interrupted calls of the run carry on rather than fail.
    ours.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kCaught.size(); ++i) {
      sigaction(kCaught[i], nullptr, &before_.at(i));
      // Ignored on purpose (nohup, a background job started by a script): it stays ignored.
      const bool ignored =
          (before_.at(i).sa_flags & SA_SIGINFO) == 0 && before_.at(i).sa_handler == SIG_IGN;
      installed_.at(i) = !ignored && sigaction(kCaught[i], &ours, nullptr) == 0;
    }
  }

  ~Open() {
    const unsigned state = Release();
    // The first termination request ends the process as it would have at once; a held stop
    // then no longer matters. The disposition from before decides, the terminal's restoring
    // handler included.
    if (FirstDeferred(state) != 0) raise(FirstDeferred(state));
    if ((state & kStopHeldFlag) != 0) raise(kHeld);
  }

  // Puts the dispositions from before back and takes what was held; the first call does it,
  // later ones give what the first took.
  unsigned Release() {
    if (released_) return held_;
    released_ = true;
    for (std::size_t i = 0; i < kCaught.size(); ++i) {
      if (installed_.at(i)) sigaction(kCaught[i], &before_.at(i), nullptr);
    }
    // From here a handler still under way finds the section shut and re-raises its signal.
    held_ = gState.exchange(0);
    closing_.store(true);
    sem_post(&gWake);
    notifier_.join();
    // A request that came at the very end has not been told yet.
    if ((held_ & kNoticeWantedFlag) != 0) Tell();
    return held_;
  }

  Open(const Open&) = delete;
  Open& operator=(const Open&) = delete;
  Open(Open&&) = delete;
  Open& operator=(Open&&) = delete;

 private:
  void Notify() {
    for (;;) {
      if (sem_wait(&gWake) != 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (closing_.load()) return;
      // A wake left over from an earlier section finds no request here, and waits again.
      if ((gState.load() & kNoticeWantedFlag) != 0) Tell();
    }
  }

  void Tell() {
    if (told_) return;
    told_ = true;
    try {
      WriteToStandardError(notice_() + '\n');
    } catch (...) {
      // The notice is a courtesy; the section holds without it.
    }
  }

  Notice notice_;
  std::array<struct sigaction, kCaught.size()> before_{};
  std::array<bool, kCaught.size()> installed_{};
  std::atomic<bool> closing_{false};
  bool told_ = false;  // the notifier's until it is joined, the close's after
  bool released_ = false;
  unsigned held_ = 0;
  std::thread notifier_;
};

UninterruptibleSection::UninterruptibleSection(Notice notice) {
  if (gSectionOpen.exchange(true)) return;
  try {
    open_ = std::make_unique<Open>(std::move(notice));
  } catch (...) {
    gSectionOpen.store(false);
    throw;
  }
}

UninterruptibleSection::HeldRequest UninterruptibleSection::Release() {
  if (!open_) return {};
  const int signal = FirstDeferred(open_->Release());
  if (signal == 0) return {};
  const char* name = sigabbrev_np(signal);
  // As a shell reports a process that a signal ended.
  return {128 + signal, std::string("SIG") + (name != nullptr ? name : std::to_string(signal).c_str())};
}

UninterruptibleSection::~UninterruptibleSection() {
  if (!open_) return;
  open_.reset();
  gSectionOpen.store(false);
}

}  // namespace Process
