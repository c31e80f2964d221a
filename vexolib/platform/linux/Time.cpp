// The platform's clock and pauses: CLOCK_MONOTONIC, which never goes back. A pause sleeps to a
// deadline, so that a signal handler running meanwhile does not lengthen it.
#include <ctime>

#include <cerrno>

#include "../Platform.h"
#include "MonotonicDeadline.h"

namespace VexoLib::platform {

using linux_backend::kNsPerMs;

std::uint64_t NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000U +
         static_cast<std::uint64_t>(now.tv_nsec / kNsPerMs);
}

void SleepMs(std::uint32_t ms) {
  const timespec deadline = linux_backend::MonotonicDeadlineAfter(ms);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}

}  // namespace VexoLib::platform
