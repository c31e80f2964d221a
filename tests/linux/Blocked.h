// Lets a test act once another thread or process waits inside a transfer: one that sleeps in
// the kernel (state S in /proc) right after it started a transfer waits in poll().
#pragma once

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>

#include "Platform.h"

namespace vexo_test {

inline pid_t ThisThread() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

// Waits in pauses of 1 ms until the thread or process `id` (0: not yet known) sleeps; false
// after 5 s.
inline bool WaitUntilSleeping(const std::atomic<pid_t>& id) {
  for (int i = 0; i < 5000; ++i, VexoLib::platform::SleepMs(1)) {
    if (id == 0) continue;
    std::ifstream stat("/proc/" + std::to_string(id) + "/stat");
    std::string text;
    std::getline(stat, text);
    const auto name = text.rfind(')');  // the state follows the thread's name
    if (name != std::string::npos && name + 2 < text.size() && text[name + 2] == 'S') return true;
  }
  return false;
}

}  // namespace vexo_test
