/*
 * Keeps one flag under a mutex: Set raises it and wakes waiters, and Wait tests it before
 * sleeping, so an earlier Set is not missed.
 */
#include "Event.h"

#include <chrono>

namespace VexoLib::platform::linux_backend {

void Event::Set() {
  {
    std::lock_guard lock(mutex_);
    signalled_ = true;
  }
  if (manualReset_) {
    changed_.notify_all();
  } else {
    // One is enough, as the first waiter through lowers the flag again.
    changed_.notify_one();
  }
}

void Event::Reset() {
  std::lock_guard lock(mutex_);
  signalled_ = false;
}

bool Event::Wait(DWORD ms) {
  std::unique_lock lock(mutex_);
  auto ready = [this] { return signalled_; };
  if (ms == INFINITE) {
    changed_.wait(lock, ready);
  } else if (!changed_.wait_until(lock, std::chrono::steady_clock::now() + std::chrono::milliseconds(ms),
                                  ready)) {
    return false;
  }
  if (!manualReset_) signalled_ = false;
  return true;
}

}  // namespace VexoLib::platform::linux_backend
