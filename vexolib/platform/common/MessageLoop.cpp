// The per-thread message loop of the backends without a system one (Linux, simulated): message
// windows, posted messages and timers, with the behaviour the library relies on from Win32.
//
// Built only on the platform's own events and clock, so the simulated clock drives it.
//
// - A window is an opaque id looked up in a registry, never a pointer: posting to a window that
//   is gone, or was never made, fails instead of touching freed memory.
// - Messages and ticks are dispatched only on the thread that owns the window or timer, and
//   only inside RunMessageLoopUM or PumpMessagesUM; posting is allowed from any thread.
// - Order of dispatch as in Win32: posted messages first, then a posted quit, then timers. A
//   timer is next due one interval after its previous tick has ended, so ticks never overlap,
//   never pile up, and a tick that runs a nested loop is not re-entered.
// - With a tolerance (SetTimerTolerance) the loop wakes that long after the first tick is due
//   and runs every tick due by then, as Win32's coalescable timers do; whenever the loop wakes
//   anyway, the ticks already due run too.
// - No lock is held while a window procedure or a tick runs: either may post, create, destroy,
//   subclass, set or kill anything, or run a nested loop.
// - Whatever changes what is due (a post, a quit, work taken, a timer set, killed or next due)
//   is shown on the thread's descriptor, once a host has asked for it (HostPolledLoop.cpp).
#include <algorithm>
#include <memory>
#include <mutex>

#include "LoopQueue.h"

namespace VexoLib::platform {

using loop::kNever;
using loop::OwnQueue;
using loop::PostedMessage;
using loop::Queue;
using loop::R;
using loop::ShowReadiness;

namespace loop {

Registry& R() {
  static Registry registry;
  return registry;
}

const std::shared_ptr<Queue>& OwnQueue() {
  thread_local const std::shared_ptr<Queue> queue = [] {
    auto q = std::make_shared<Queue>();
    q->owner = std::this_thread::get_id();
    return q;
  }();
  return queue;
}

std::uint64_t NextWake(const Queue& q) {
  std::uint64_t next = kNever;
  for (const auto& [id, timer] : q.timers) next = std::min(next, timer.due);
  return next >= kNever - q.toleranceMs ? next : next + q.toleranceMs;
}

}  // namespace loop

namespace {

constexpr std::uint32_t kMinimumIntervalMs = 10;  // as Win32's USER_TIMER_MINIMUM

std::uintptr_t Key(WindowHandle window) { return reinterpret_cast<std::uintptr_t>(window); }

void Wake(const Queue& q) {
  if (q.wake) q.wake->Set();
}

// One unit of work taken from the queue under the lock, run after the lock is released.
struct Work {
  enum class Kind { None, Message, Quit, Tick } kind = Kind::None;
  std::shared_ptr<WindowProc> proc;
  PostedMessage message{};
  std::uintptr_t timerId = 0;
  std::shared_ptr<std::function<void()>> tick;
};

// The first of what is due: posted messages, then a quit, then the most overdue tick.
Work PopDue(Queue& q, std::uint64_t now) {
  auto& r = R();
  Work work;
  while (!q.posted.empty()) {
    const PostedMessage m = q.posted.front();
    q.posted.pop_front();
    auto it = r.windows.find(Key(m.window));
    if (it == r.windows.end()) continue;  // destroyed since it was posted
    work.kind = Work::Kind::Message;
    work.proc = it->second.proc;
    work.message = m;
    return work;
  }
  if (q.quit) {
    q.quit = false;  // taken like WM_QUIT
    work.kind = Work::Kind::Quit;
    return work;
  }
  auto due = q.timers.end();
  for (auto it = q.timers.begin(); it != q.timers.end(); ++it) {
    if (it->second.due <= now && (due == q.timers.end() || it->second.due < due->second.due)) {
      due = it;
    }
  }
  if (due != q.timers.end()) {
    due->second.due = kNever;
    work.kind = Work::Kind::Tick;
    work.timerId = due->first;
    work.tick = due->second.tick;
  }
  return work;
}

Work TakeNext(Queue& q, std::uint64_t now) {
  Work work = PopDue(q, now);
  ShowReadiness(q);
  return work;
}

// Runs what TakeNext gave; false when it was the quit.
bool Dispatch(Queue& q, const Work& work) {
  switch (work.kind) {
    case Work::Kind::Message:
      if (*work.proc) {
        (*work.proc)(work.message.window, work.message.msg, work.message.wParam,
                     work.message.lParam);
      }
      return true;
    case Work::Kind::Tick: {
      (*work.tick)();
      const std::uint64_t end = NowMs();
      std::lock_guard lock(R().mutex);
      auto it = q.timers.find(work.timerId);  // the tick may have killed it
      if (it != q.timers.end()) it->second.due = end + it->second.intervalMs;
      ShowReadiness(q);
      return true;
    }
    case Work::Kind::Quit:
      return false;
    case Work::Kind::None:
      break;
  }
  return true;
}

// Milliseconds until the next timer of `q` is due, or kForever.
std::uint32_t TimeToNextTimer(const Queue& q, std::uint64_t now) {
  const std::uint64_t next = loop::NextWake(q);
  if (next == kNever) return kForever;
  if (next <= now) return 0;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(next - now, kForever - 1));
}

}  // namespace

WindowHandle CreateMessageWindow(WindowProc proc) {
  const auto& q = OwnQueue();
  auto& r = R();
  std::lock_guard lock(r.mutex);
  const std::uintptr_t id = r.nextWindow;
  r.nextWindow += 0x10;
  r.windows.emplace(id, loop::Window{q, std::make_shared<WindowProc>(std::move(proc))});
  return reinterpret_cast<WindowHandle>(id);
}

bool DestroyMessageWindow(WindowHandle window) {
  auto& r = R();
  std::shared_ptr<WindowProc> proc;  // released after the lock: it may own anything
  std::lock_guard lock(r.mutex);
  auto it = r.windows.find(Key(window));
  if (it == r.windows.end()) return false;
  proc = std::move(it->second.proc);
  r.windows.erase(it);
  return true;
}

WindowProc SubclassWindow(WindowHandle window, WindowProc proc) {
  auto& r = R();
  std::lock_guard lock(r.mutex);
  auto it = r.windows.find(Key(window));
  if (it == r.windows.end()) return {};
  // A new holder: a dispatch under way keeps calling the procedure it started with.
  WindowProc previous = *it->second.proc;
  it->second.proc = std::make_shared<WindowProc>(std::move(proc));
  return previous;
}

bool PostWindowMessage(WindowHandle window, std::uint32_t msg, std::uintptr_t wParam,
                       std::intptr_t lParam) {
  auto& r = R();
  std::lock_guard lock(r.mutex);
  auto it = r.windows.find(Key(window));
  if (it == r.windows.end()) return false;
  auto q = it->second.owner.lock();
  if (!q) return false;  // its thread has ended
  q->posted.push_back(PostedMessage{window, msg, wParam, lParam});
  Wake(*q);
  ShowReadiness(*q);
  return true;
}

TimerId SetThreadTimer(std::uint32_t intervalMs, std::function<void()> tick) {
  if (!tick) return 0;
  const auto& q = OwnQueue();
  const std::uint32_t interval = std::max(intervalMs, kMinimumIntervalMs);
  const std::uint64_t now = NowMs();
  auto& r = R();
  std::lock_guard lock(r.mutex);
  const std::uintptr_t id = r.nextTimer++;
  q->timers.emplace(id, loop::Timer{interval, now + interval,
                              std::make_shared<std::function<void()>>(std::move(tick))});
  r.timers.emplace(id, q);
  ShowReadiness(*q);
  return id;
}

bool KillThreadTimer(TimerId timer) {
  auto& r = R();
  std::shared_ptr<std::function<void()>> tick;  // released after the lock
  std::lock_guard lock(r.mutex);
  auto it = r.timers.find(timer);
  if (it == r.timers.end()) return false;
  auto q = it->second.lock();
  r.timers.erase(it);
  if (!q) return false;
  auto t = q->timers.find(timer);
  if (t == q->timers.end()) return false;
  tick = std::move(t->second.tick);
  q->timers.erase(t);
  ShowReadiness(*q);
  return true;
}

int RunMessageLoop() {
  const auto& q = OwnQueue();
  auto& r = R();
  {
    std::lock_guard lock(r.mutex);
    if (q->loopDepth == 0) q->wake = std::make_unique<Event>(Event::Reset::Automatic);
    ++q->loopDepth;
  }
  int exitCode = 0;
  for (;;) {
    const std::uint64_t now = NowMs();
    Work work;
    std::uint32_t timeout = kForever;
    Event* wake = nullptr;
    {
      std::lock_guard lock(r.mutex);
      work = TakeNext(*q, now);
      if (work.kind == Work::Kind::Quit) exitCode = q->exitCode;
      if (work.kind == Work::Kind::None) {
        timeout = TimeToNextTimer(*q, now);
        wake = q->wake.get();
      }
    }
    if (work.kind == Work::Kind::None) {
      // The event stays until this loop ends, so waiting outside the lock is safe.
      wake->Wait(timeout);
      continue;
    }
    if (!Dispatch(*q, work)) break;
  }
  std::unique_ptr<Event> ended;  // dropped after the lock
  {
    std::lock_guard lock(r.mutex);
    if (--q->loopDepth == 0) ended = std::move(q->wake);
  }
  return exitCode;
}

bool PumpMessages() {
  const auto& q = OwnQueue();
  for (;;) {
    const std::uint64_t now = NowMs();
    Work work;
    {
      std::lock_guard lock(R().mutex);
      work = TakeNext(*q, now);
    }
    if (work.kind == Work::Kind::None) return true;
    if (!Dispatch(*q, work)) return false;
  }
}

void SetTimerTolerance(std::uint32_t toleranceMs) {
  const auto& q = OwnQueue();
  std::lock_guard lock(R().mutex);
  q->toleranceMs = toleranceMs;
  ShowReadiness(*q);
}

void PostQuit(int exitCode) {
  const auto& q = OwnQueue();
  std::lock_guard lock(R().mutex);
  q->quit = true;
  q->exitCode = exitCode;
  Wake(*q);
  ShowReadiness(*q);
}

}  // namespace VexoLib::platform
