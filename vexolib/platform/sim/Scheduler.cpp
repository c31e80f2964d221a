/*
 * Runs the waits and timed actions of a group of threads on a virtual clock or a scaled real one.
 * Virtual time stands still while a counted thread runs; when the last one blocks in WaitUntil or
 * exits, AdvanceWhileIdle jumps to the earliest deadline or timer. Changed makes waiters look at
 * their conditions again after a change of state. The methods share the waiters, timers and counts
 * without locking, so they rely on the mutex that WaitUntil is handed being held.
 */
#include "Scheduler.h"

#include <cstdio>
#include <cstdlib>

namespace VexoLib::sim {

namespace {
// Which scheduler, if any, the current thread takes part in.
thread_local const Scheduler* tlsScheduler = nullptr;
}  // namespace

Scheduler::Scheduler(ClockMode mode, double realScale)
    : mode_(mode), realScale_(realScale), epoch_(std::chrono::steady_clock::now()) {}

Scheduler::~Scheduler() = default;

std::uint64_t Scheduler::NowMs() const {
  if (mode_ == ClockMode::Virtual) return virtualNow_;
  const auto real = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                               epoch_);
  // With a scale of 0.5, 100 real milliseconds count as 200 here.
  return static_cast<std::uint64_t>(real.count() / realScale_);
}

std::uint64_t Scheduler::DeadlineIn(std::uint32_t ms, bool forever) const {
  return forever ? kForever : NowMs() + ms;
}

bool Scheduler::WaitUntil(std::unique_lock<std::mutex>& lock, std::uint64_t deadline,
                          const std::function<bool()>& ready) {
  // Checked before the deadline, so a wait of 0 ms still succeeds when its condition already
  // holds.
  if (ready()) return true;
  if (deadline <= NowMs()) return false;
  // Such a thread is not in running_, so blocking it would take the count one too low and let
  // virtual time move while another thread still runs.
  if (tlsScheduler != this) {
    std::fputs("simulated platform: a wait on a thread not started through StartThread\n",
               stderr);
    std::abort();
  }
  if (mode_ == ClockMode::Real) {
    for (;;) {
      RunDueTimers();
      if (ready()) return true;
      const std::uint64_t now = NowMs();
      if (now >= deadline) return false;
      std::uint64_t wake = deadline;
      if (!timers_.empty() && timers_.begin()->first < wake) wake = timers_.begin()->first;
      Waiter w{wake, &ready, {}, false, false};
      waiters_.push_back(&w);
      const auto realDeadline =
          epoch_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                       std::chrono::duration<double, std::milli>(
                           static_cast<double>(wake) * realScale_));
      if (wake == kForever) {
        w.cv.wait(lock, [&] { return w.released; });
      } else {
        w.cv.wait_until(lock, realDeadline, [&] { return w.released; });
      }
      waiters_.remove(&w);
      // Released but not satisfied means that At() added an earlier timer: go round again and work
      // out a new wake time.
      if (w.satisfied) return true;
    }
  }

  Waiter w{deadline, &ready, {}, false, false};
  // Listed before the clock may advance, because that can release this very waiter. If the only
  // thread waits until 50 at time 20, the clock jumps to 50 here and the wait below returns at
  // once.
  waiters_.push_back(&w);
  --running_;
  AdvanceWhileIdle();
  w.cv.wait(lock, [&] { return w.released; });
  waiters_.remove(&w);
  return w.satisfied;
}

void Scheduler::Release(Waiter& w, bool satisfied) {
  w.released = true;
  w.satisfied = satisfied;
  // Counted by the releasing thread, not by the woken one once it gets going; otherwise the clock
  // could jump on before it had run.
  if (mode_ == ClockMode::Virtual) ++running_;
  w.cv.notify_one();
}

void Scheduler::RecheckWaiters() {
  for (Waiter* w : waiters_) {
    if (!w->released && (*w->ready)()) Release(*w, true);
  }
}

void Scheduler::Changed() {
  RecheckWaiters();
  if (mode_ == ClockMode::Virtual) AdvanceWhileIdle();
}

void Scheduler::At(std::uint64_t when, std::function<void()> action) {
  timers_.emplace(when, std::move(action));
  if (mode_ == ClockMode::Real) {
    // A waiter may need to wake earlier than it planned.
    for (Waiter* w : waiters_) {
      if (!w->released && when < w->deadline) Release(*w, false);
    }
  }
}

void Scheduler::RunDueTimers() {
  while (!timers_.empty() && timers_.begin()->first <= NowMs()) {
    // Taken out of timers_ before it runs, so the action may itself add timers through At().
    auto action = std::move(timers_.begin()->second);
    timers_.erase(timers_.begin());
    action();
    RecheckWaiters();
  }
}

void Scheduler::AdvanceWhileIdle() {
  while (running_ == 0 && threads_ > 0) {
    std::uint64_t next = kForever;
    for (const Waiter* w : waiters_) {
      if (!w->released && w->deadline < next) next = w->deadline;
    }
    if (!timers_.empty() && timers_.begin()->first < next) next = timers_.begin()->first;
    if (next == kForever) Deadlock();
    // A timer set for a time already past runs now; it does not turn the clock back.
    if (next > virtualNow_) virtualNow_ = next;
    // Timers run before deadlines are judged, so a condition met at the very deadline ends the
    // wait as satisfied, not as timed out.
    RunDueTimers();
    for (Waiter* w : waiters_) {
      if (!w->released && w->deadline <= virtualNow_) Release(*w, (*w->ready)());
    }
  }
}

void Scheduler::Deadlock() const {
  std::fprintf(stderr,
               "simulated platform: every thread waits for ever at %llu ms (%d threads)\n",
               static_cast<unsigned long long>(virtualNow_), threads_);
  std::abort();
}

// The thread counts as running before it has entered, so virtual time cannot move on between the
// two steps. ThreadEntered must run on the thread itself, since it sets a thread_local.
void Scheduler::ThreadCreated() {
  ++threads_;
  if (mode_ == ClockMode::Virtual) ++running_;
}

void Scheduler::ThreadEntered() { tlsScheduler = this; }

void Scheduler::ThreadExited() {
  tlsScheduler = nullptr;
  --threads_;
  if (mode_ == ClockMode::Virtual) {
    --running_;
    // The leaving thread may have been the last one running, with the others waiting for time to
    // pass.
    AdvanceWhileIdle();
  }
}

void Scheduler::RegisterCurrentThread() {
  ThreadCreated();
  ThreadEntered();
}

void Scheduler::UnregisterCurrentThread() { ThreadExited(); }

}  // namespace VexoLib::sim
