// The platform's clock and pauses: CLOCK_MONOTONIC, which never goes back. A pause sleeps to a
// deadline, so that a signal handler running meanwhile does not lengthen it.
#include <ctime>

#include <cerrno>

#include "../Platform.h"

namespace VexoLib::platform {

namespace {
constexpr long kNsPerMs = 1'000'000;
constexpr long kNsPerSecond = 1'000'000'000;
}  // namespace

std::uint64_t NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000U +
         static_cast<std::uint64_t>(now.tv_nsec / kNsPerMs);
}

void SleepMs(std::uint32_t ms) {
  timespec deadline{};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += static_cast<time_t>(ms / 1000U);
  deadline.tv_nsec += static_cast<long>(ms % 1000U) * kNsPerMs;
  if (deadline.tv_nsec >= kNsPerSecond) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= kNsPerSecond;
  }
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}

}  // namespace VexoLib::platform
