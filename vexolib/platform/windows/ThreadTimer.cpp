// Timers of the calling thread: SetTimer without a window, so that the system posts WM_TIMER
// to the creating thread's queue and that thread's own message loop runs the tick.
//
// The system knows a thread timer by its thread and an ID that is only unique per thread, and
// only that thread can kill it. The library may stop a timer from any thread (a device object
// destroyed elsewhere), so callers get a handle of ours: killing it from another thread
// forgets the tick at once, and the system timer is killed at its next WM_TIMER by its own
// thread.
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "../Platform.h"
#include "Win32Api.h"

namespace VexoLib::platform {

namespace {

using Tick = std::shared_ptr<std::function<void()>>;
using win32::DWORD;
using win32::HWND;
using win32::UINT;
using SystemTimer = std::pair<DWORD, win32::UINT_PTR>;  // thread, ID

struct Timers {
  std::mutex mutex;
  std::map<std::uintptr_t, SystemTimer> byHandle;
  std::map<SystemTimer, Tick> ticks;
  std::uintptr_t nextHandle = 1;
};

Timers& T() {
  static Timers timers;
  return timers;
}

void __stdcall TimerProc(HWND /*window*/, UINT /*msg*/, win32::UINT_PTR id, DWORD /*time*/) {
  Tick tick;
  {
    std::lock_guard lock(T().mutex);
    auto it = T().ticks.find({win32::GetCurrentThreadId(), id});
    if (it != T().ticks.end()) tick = it->second;  // kept while it runs, even if it kills itself
  }
  if (!tick) {
    win32::KillTimer(nullptr, id);  // killed from another thread meanwhile
    return;
  }
  (*tick)();
}

}  // namespace

TimerId SetThreadTimer(std::uint32_t intervalMs, std::function<void()> tick) {
  if (!tick) return 0;
  auto shared = std::make_shared<std::function<void()>>(std::move(tick));
  // The first tick can only come from this thread's loop, after this call has returned.
  const win32::UINT_PTR id = win32::SetTimer(nullptr, 0, intervalMs, TimerProc);
  if (id == 0) return 0;
  const SystemTimer timer{win32::GetCurrentThreadId(), id};
  auto& t = T();
  std::lock_guard lock(t.mutex);
  const std::uintptr_t handle = t.nextHandle++;
  t.byHandle.emplace(handle, timer);
  t.ticks[timer] = std::move(shared);
  return handle;
}

bool KillThreadTimer(TimerId timer) {
  auto& t = T();
  Tick tick;  // released after the lock: it may own anything
  SystemTimer system{};
  {
    std::lock_guard lock(t.mutex);
    auto it = t.byHandle.find(timer);
    if (it == t.byHandle.end()) return false;
    system = it->second;
    t.byHandle.erase(it);
    auto ticking = t.ticks.find(system);
    if (ticking != t.ticks.end()) {
      tick = std::move(ticking->second);
      t.ticks.erase(ticking);
    }
  }
  if (system.first == win32::GetCurrentThreadId()) win32::KillTimer(nullptr, system.second);
  return true;
}

}  // namespace VexoLib::platform
