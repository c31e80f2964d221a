// A thread's loop as one descriptor on Linux: an epoll descriptor that watches an eventfd, which
// holds a count while posted work waits, and a timerfd armed for the earliest tick.
//
// The timerfd is armed at an absolute time on CLOCK_MONOTONIC, the clock of NowMs (Time.cpp), at
// the tick's due millisecond: it expires only once NowMs has reached it, so a host that wakes
// for it always finds the tick due. Arming it again resets its expiry count, which is what
// clears it once the pump has taken the tick. Both are level-triggered, so the epoll descriptor
// stays readable for as long as either is, and a host that did not pump yet sees it again.
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>

#include <ctime>

#include "../common/LoopDescriptor.h"
#include "UniqueFd.h"

namespace VexoLib::platform::loop {

namespace {

using linux_backend::AboveStandardStreams;
using linux_backend::UniqueFd;

constexpr long kNsPerMs = 1'000'000;

class EpollLoopDescriptor final : public LoopDescriptor {
 public:
  EpollLoopDescriptor(UniqueFd epoll, UniqueFd posted, UniqueFd ticks)
      : epoll_(std::move(epoll)), posted_(std::move(posted)), ticks_(std::move(ticks)) {}

  [[nodiscard]] int Get() const override { return epoll_.Get(); }

  // Neither call can fail on these descriptors: the eventfd is non-blocking and its count never
  // nears its limit (one write per change), and reading an empty one only says so.
  void ShowPosted(bool waiting) override {
    std::uint64_t count = 1;
    if (waiting) {
      [[maybe_unused]] const ssize_t n = ::write(posted_.Get(), &count, sizeof count);
    } else {
      [[maybe_unused]] const ssize_t n = ::read(posted_.Get(), &count, sizeof count);
    }
  }

  void ShowNextTick(std::uint64_t dueMs) override {
    itimerspec when{};  // all zero: disarmed
    if (dueMs != kNever) {
      when.it_value.tv_sec = static_cast<time_t>(dueMs / 1000U);
      when.it_value.tv_nsec = static_cast<long>(dueMs % 1000U) * kNsPerMs;
      // Zero would disarm it; a time long past expires at once.
      if (when.it_value.tv_sec == 0 && when.it_value.tv_nsec == 0) when.it_value.tv_nsec = 1;
    }
    ::timerfd_settime(ticks_.Get(), TFD_TIMER_ABSTIME, &when, nullptr);
  }

 private:
  UniqueFd epoll_;
  UniqueFd posted_;
  UniqueFd ticks_;
};

bool Watch(const UniqueFd& epoll, const UniqueFd& fd) {
  epoll_event readable{};
  readable.events = EPOLLIN;
  readable.data.fd = fd.Get();
  return ::epoll_ctl(epoll.Get(), EPOLL_CTL_ADD, fd.Get(), &readable) == 0;
}

}  // namespace

std::unique_ptr<LoopDescriptor> LoopDescriptor::Open() {
  UniqueFd epoll = AboveStandardStreams(::epoll_create1(EPOLL_CLOEXEC));
  UniqueFd posted = AboveStandardStreams(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  UniqueFd ticks =
      AboveStandardStreams(::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK));
  if (!epoll.Valid() || !posted.Valid() || !ticks.Valid()) return nullptr;
  if (!Watch(epoll, posted) || !Watch(epoll, ticks)) return nullptr;
  return std::make_unique<EpollLoopDescriptor>(std::move(epoll), std::move(posted),
                                               std::move(ticks));
}

}  // namespace VexoLib::platform::loop
