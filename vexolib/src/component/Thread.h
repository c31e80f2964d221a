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
  bool WaitFor(std::uint32_t ms);
  // True when the thread has ended by `deadline`, a time of platform::NowMs.
  bool WaitUntil(std::uint64_t deadline);
  void Join();

 private:
  platform::Event ended_{platform::Event::Reset::Manual};
  std::atomic<bool> alive_{true};
  std::thread thread_;
};

}  // namespace VexoLib
