// A TransferGate with a lock and a condition variable of its own, for the backends whose
// transfers wait in the system (Linux, Windows): a transfer holds the gate from its start to its
// end, and Cancel interrupts the one under way and waits until it has ended.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <utility>

#include "TransferGate.h"

namespace VexoLib::platform {

class LockedTransferGate {
 public:
  // One transfer, under way from its construction to its destruction, unless the gate was
  // cancelled before: then it never began (Started() is false) and fails at once.
  class Transfer {
   public:
    explicit Transfer(LockedTransferGate& gate);
    ~Transfer();
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    [[nodiscard]] bool Started() const { return started_; }

   private:
    LockedTransferGate& gate_;
    const bool started_;
  };

  // Runs `f` under the gate's lock unless the gate is cancelled; false when it is. What `f`
  // prepares (the wake-up a wait will watch) is thereby ordered with Cancel's `interrupt`.
  template <class F>
  bool UnlessCancelled(F&& f) {
    const std::lock_guard lock(mutex_);
    if (gate_.Cancelled()) return false;
    std::forward<F>(f)();
    return true;
  }

  // Makes every later transfer fail at once; while a transfer is under way, runs `interrupt`
  // under the lock and waits for the transfer's end. Returns once none is under way. Any number
  // of times, from any thread but the transfer's own.
  void Cancel(const std::function<void()>& interrupt);
  // The same for a system whose interrupt misses a transfer that is only just starting:
  // `interrupt` runs again every `retry` until the transfer has ended.
  void Cancel(const std::function<void()>& interrupt, std::chrono::milliseconds retry);

 private:
  std::mutex mutex_;
  std::condition_variable ended_;
  TransferGate gate_;  // under mutex_
};

}  // namespace VexoLib::platform
