// Sleeps, the tick count and threads, all on the monotonic clock.
#include <ctime>

#include <chrono>
#include <thread>

#include "../Platform.h"

namespace VexoLib::platform {

void Sleep(DWORD milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::uint64_t GetTickCount64() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000U +
         static_cast<std::uint64_t>(now.tv_nsec) / 1'000'000U;
}

std::thread StartThread(std::function<void()> body) { return std::thread(std::move(body)); }

}  // namespace VexoLib::platform
