#include "Thread.h"

#include <algorithm>
#include <stdexcept>

namespace VexoLib {

Thread::Thread(std::function<void()> body)
    : ended_(platform::CreateEventW(nullptr, platform::TRUE, platform::FALSE, nullptr)) {
  if (ended_ == nullptr) throw std::runtime_error("Cannot create an event for a thread.");
  thread_ = platform::StartThread([this, body = std::move(body)] {
    body();
    alive_.store(false, std::memory_order_release);
    platform::SetEvent(ended_);
  });
}

Thread::~Thread() {
  Join();
  platform::CloseHandle(ended_);
}

bool Thread::WaitFor(platform::DWORD ms) {
  if (!IsAlive()) return true;
  return platform::WaitForSingleObject(ended_, ms) == platform::WAIT_OBJECT_0;
}

bool Thread::WaitUntil(std::uint64_t deadline) {
  const std::uint64_t now = platform::GetTickCount64();
  const std::uint64_t left = deadline > now ? deadline - now : 0;
  // A wait never asks for INFINITE by accident: the longest deadline is far below it.
  return WaitFor(static_cast<platform::DWORD>(std::min<std::uint64_t>(left, platform::INFINITE - 1)));
}

void Thread::Join() {
  if (!thread_.joinable()) return;
  // Waiting on the platform first keeps a simulated clock moving while this thread blocks.
  WaitFor(platform::INFINITE);
  thread_.join();
}

}  // namespace VexoLib
