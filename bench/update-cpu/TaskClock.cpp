#include "TaskClock.h"

#include <linux/perf_event.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

namespace UpdateCpu {

TaskClock::TaskClock() {
  perf_event_attr attr{};
  attr.size = sizeof attr;
  attr.type = PERF_TYPE_SOFTWARE;
  attr.config = PERF_COUNT_SW_TASK_CLOCK;
  attr.inherit = 1;
  // This process, on any processor; no group, no flags beyond close-on-exec for the children.
  fd_ = static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, PERF_FLAG_FD_CLOEXEC));
}

TaskClock::~TaskClock() {
  if (fd_ >= 0) close(fd_);
}

double TaskClock::Seconds() const {
  std::uint64_t nanoseconds = 0;
  if (fd_ < 0 || read(fd_, &nanoseconds, sizeof nanoseconds) != static_cast<ssize_t>(sizeof nanoseconds)) return 0;
  return static_cast<double>(nanoseconds) / 1e9;
}

}  // namespace UpdateCpu
