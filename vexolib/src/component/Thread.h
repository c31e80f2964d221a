// A thread whose end can be awaited with a time-out on the platform's clock.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include "../../platform/Platform.h"

namespace VexoLib {

class Thread {
 public:
  // Starts `body` at once.
  explicit Thread(std::function<void()> body);
  ~Thread();  // waits for the end
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  [[nodiscard]] bool IsAlive() const { return alive_.load(std::memory_order_acquire); }
  // True when the thread has ended within `ms` milliseconds.
  bool WaitFor(platform::DWORD ms);
  // True when the thread has ended by `deadline`, a time on the platform's clock
  // (platform::GetTickCount64).
  bool WaitUntil(std::uint64_t deadline);
  void Join();

 private:
  platform::HANDLE ended_;
  std::atomic<bool> alive_{true};
  std::thread thread_;
};

}  // namespace VexoLib
