// What the per-thread message loop keeps (see MessageLoop.cpp): every thread's queue of posted
// messages and timers, the registry of windows and timers, and the lock that guards them all.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "../Platform.h"
#include "LoopDescriptor.h"

namespace VexoLib::platform::loop {

struct PostedMessage {
  WindowHandle window;
  std::uint32_t msg;
  std::uintptr_t wParam;
  std::intptr_t lParam;
};

struct Timer {
  std::uint32_t intervalMs;
  std::uint64_t due;  // kNever while its tick runs
  std::shared_ptr<std::function<void()>> tick;
};

// One thread's queue. Everything in it is guarded by Registry::mutex.
struct Queue {
  std::thread::id owner;
  std::deque<PostedMessage> posted;
  std::map<std::uintptr_t, Timer> timers;  // by id: equal due times tick in creation order
  bool quit = false;
  int exitCode = 0;
  // How late a tick may come (SetTimerTolerance): the loop wakes this long after the earliest
  // due time, and then runs every tick that is due.
  std::uint32_t toleranceMs = 0;
  // Exists while the owner runs RunMessageLoop; a post sets it. Made and dropped by the owner
  // under the lock, so nobody sets an event that has gone.
  std::unique_ptr<Event> wake;
  int loopDepth = 0;
  // The descriptor a host's own loop polls, made at the owner's first MessageLoopDescriptor and
  // closed with the queue, and what it shows now: it is told of changes only.
  std::unique_ptr<LoopDescriptor> descriptor;
  bool shownPosted = false;
  std::uint64_t shownDue = kNever;
};

struct Window {
  std::weak_ptr<Queue> owner;
  std::shared_ptr<WindowProc> proc;
};

struct Registry {
  std::mutex mutex;
  std::map<std::uintptr_t, Window> windows;
  std::map<std::uintptr_t, std::weak_ptr<Queue>> timers;  // timer id -> its thread's queue
  std::uintptr_t nextWindow = 0x10000;
  std::uintptr_t nextTimer = 1;
};

Registry& R();

// The calling thread's queue, made at first use; it ends with its thread.
const std::shared_ptr<Queue>& OwnQueue();

// When the queue's loop must wake for a tick: the earliest due time of its timers, and its
// tolerance after that; kNever when none is waiting to tick. Every timer due by then ticks then.
std::uint64_t NextWake(const Queue& q);

// Brings the queue's descriptor, if it has one, up to date after anything was posted or taken
// or a timer's due time changed. Caller holds the lock.
void ShowReadiness(Queue& q);

}  // namespace VexoLib::platform::loop
