#include "Thread.h"

#include <algorithm>

namespace VexoLib {

Thread::Thread(std::function<void()> body) {
  thread_ = platform::StartThread([this, body = std::move(body)] {
    body();
    alive_.store(false, std::memory_order_release);
    ended_.Set();
  });
}

Thread::~Thread() { Join(); }

bool Thread::WaitFor(std::uint32_t ms) {
  if (!IsAlive()) return true;
  return ended_.Wait(ms);
}

bool Thread::WaitUntil(std::uint64_t deadline) {
  const std::uint64_t now = platform::NowMs();
  const std::uint64_t left = deadline > now ? deadline - now : 0;
  // Never kForever by accident: the longest deadline is far below it.
  return WaitFor(static_cast<std::uint32_t>(std::min<std::uint64_t>(left, platform::kForever - 1)));
}

void Thread::Join() {
  if (!thread_.joinable()) return;
  // Waiting on the platform first keeps a simulated clock moving while this thread blocks.
  WaitFor(platform::kForever);
  thread_.join();
}

}  // namespace VexoLib
