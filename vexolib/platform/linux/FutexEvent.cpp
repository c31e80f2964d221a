// Events on Linux: one word that waiters sleep on with futex(), to an absolute deadline on
// CLOCK_MONOTONIC (the platform's clock). A pause that runs out costs one system call, as a
// plain sleep does; a condition variable would add the wake-up of its mutex on every return
// (glibc marks a mutex taken back from a wait as contended), and a Set with nobody waiting makes
// no call at all. A wait that runs out looks at the word once more before it gives up, so a
// thread resumed after its deadline still sees a Set that came meanwhile.
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <ctime>

#include "../Platform.h"
#include "MonotonicDeadline.h"

namespace VexoLib::platform {

namespace {

// Sleeps while `word` holds `expected`, until woken or the deadline (nullptr: none); false once
// the deadline has passed.
bool SleepOn(std::atomic<std::uint32_t>& word, std::uint32_t expected, const timespec* deadline) {
  static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
  const long r = ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT_BITSET_PRIVATE, expected,
                           deadline, nullptr, FUTEX_BITSET_MATCH_ANY);
  return !(r != 0 && errno == ETIMEDOUT);
}

void WakeAll(std::atomic<std::uint32_t>& word) {
  ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

}  // namespace

struct Event::Impl {
  explicit Impl(Reset r) : automatic(r == Reset::Automatic) {}

  // Whether the event is set; an automatic one is taken by the first that sees it.
  bool Take() {
    if (!automatic) return set.load() != 0;
    std::uint32_t was = 1;
    return set.compare_exchange_strong(was, 0);
  }

  const bool automatic;
  std::atomic<std::uint32_t> set{0};      // the futex word: 1 set, 0 not
  std::atomic<std::uint32_t> waiting{0};  // threads inside Wait, so that Set knows whom to wake
};

Event::Event(Reset reset) : impl_(std::make_unique<Impl>(reset)) {}
Event::~Event() = default;

void Event::Set() {
  impl_->set.store(1);
  // Sequentially consistent, both here and in Wait: a waiter that counted itself in before this
  // load is woken; one that counts itself in after it finds the word set and does not sleep.
  if (impl_->waiting.load() != 0) WakeAll(impl_->set);
}

void Event::Clear() { impl_->set.store(0); }

bool Event::Wait(std::uint32_t timeoutMs) {
  const bool forever = timeoutMs == kForever;
  const timespec deadline = forever ? timespec{} : linux_backend::MonotonicDeadlineAfter(timeoutMs);
  for (;;) {
    if (impl_->Take()) return true;
    impl_->waiting.fetch_add(1);
    // Sleeps only while the word still says "not set"; a Set in between ends it at once.
    const bool inTime = SleepOn(impl_->set, 0, forever ? nullptr : &deadline);
    impl_->waiting.fetch_sub(1);
    if (!inTime) return impl_->Take();
  }
}

}  // namespace VexoLib::platform
