// The simulated platform's clock and its one lock.
//
// Virtual mode (the tests): time stands still while any taking-part thread can run, and jumps
// to the next due time once every one of them waits. A 600 s time-out then costs no real time,
// and the order of events never depends on how fast the machine schedules threads, so a
// loaded 2-core machine sees exactly what an idle one sees.
//
// Real mode (the demo): the same calls, with waits that last real (optionally scaled) time.
//
// Taking part means: the thread that created the world, and every thread started through
// StartThread. A wait on any other thread is a programming error and stops the process with a
// message, and so does a virtual world in which every thread waits for ever (a deadlock that
// would otherwise hang the suite).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <mutex>

namespace VexoLib::sim {

enum class ClockMode { Virtual, Real };

class Scheduler {
 public:
  static constexpr std::uint64_t kForever = ~std::uint64_t{0};

  // `realScale`: in real mode, real milliseconds per simulated millisecond.
  explicit Scheduler(ClockMode mode, double realScale = 1.0);
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  std::mutex& Mutex() { return mutex_; }
  [[nodiscard]] ClockMode Mode() const { return mode_; }

  // Simulated milliseconds since the world began. Caller holds the lock.
  [[nodiscard]] std::uint64_t NowMs() const;
  // A deadline `ms` from now, or kForever. Caller holds the lock.
  [[nodiscard]] std::uint64_t DeadlineIn(std::uint32_t ms, bool forever) const;

  // Blocks until `ready` returns true or the deadline passes; returns what `ready` last gave.
  // `ready` runs under the lock and may take what it found (an auto-reset event does): once it
  // has returned true the waiter is committed to it.
  bool WaitUntil(std::unique_lock<std::mutex>& lock, std::uint64_t deadline,
                 const std::function<bool()>& ready);

  // Something a waiter may be waiting for has changed. Caller holds the lock.
  void Changed();

  // Runs `action` under the lock once the clock reaches `when`.
  void At(std::uint64_t when, std::function<void()> action);

  // Thread accounting. The creator calls ThreadCreated under the lock before the new thread
  // exists; the new thread calls ThreadEntered first and ThreadExited last.
  void ThreadCreated();
  void ThreadEntered();
  void ThreadExited();
  void RegisterCurrentThread();    // the world's own creator
  void UnregisterCurrentThread();  // the creator, when the world ends
  [[nodiscard]] int Threads() const { return threads_; }

 private:
  struct Waiter {
    std::uint64_t deadline;
    const std::function<bool()>* ready;
    std::condition_variable cv;
    bool released = false;
    bool satisfied = false;
  };

  void Release(Waiter& w, bool satisfied);
  void RecheckWaiters();
  void AdvanceWhileIdle();
  void RunDueTimers();
  [[noreturn]] void Deadlock() const;

  const ClockMode mode_;
  const double realScale_;
  const std::chrono::steady_clock::time_point epoch_;
  mutable std::mutex mutex_;
  std::list<Waiter*> waiters_;
  std::multimap<std::uint64_t, std::function<void()>> timers_;
  std::uint64_t virtualNow_ = 0;
  int running_ = 0;  // taking-part threads not blocked in a wait
  int threads_ = 0;  // taking-part threads alive
};

}  // namespace VexoLib::sim
