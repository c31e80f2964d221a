// A deadline `ms` from now on CLOCK_MONOTONIC, the platform's clock, for the waits that sleep
// to an absolute time (pauses, event waits), so that a signal handler running meanwhile does
// not lengthen them.
#pragma once

#include <ctime>

#include <cstdint>

namespace VexoLib::platform::linux_backend {

inline constexpr long kNsPerMs = 1'000'000;
inline constexpr long kNsPerSecond = 1'000'000'000;

inline timespec MonotonicDeadlineAfter(std::uint32_t ms) {
  timespec deadline{};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += static_cast<time_t>(ms / 1000U);
  deadline.tv_nsec += static_cast<long>(ms % 1000U) * kNsPerMs;
  if (deadline.tv_nsec >= kNsPerSecond) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= kNsPerSecond;
  }
  return deadline;
}

}  // namespace VexoLib::platform::linux_backend
