// The platform services of the simulated platform, all on the world's clock: time, pauses,
// events and threads; the debugger channel and the message box write into lists that tests
// read.
#include <cstring>

#include "../Platform.h"
#include "SimState.h"

namespace VexoLib::platform {

namespace {
// Provides time, pauses, events and threads on the world's clock, and collects debug text and
// message boxes in the world's state. State changes happen under the world's one lock, and waits
// hand that lock to the scheduler with a condition to test. Setting an event therefore has to tell
// the scheduler, which tests the waiters' conditions again.
sim::World::State& S() { return sim::World::Current().Internal(); }
}  // namespace

std::uint64_t NowMs() {
  auto& s = S();
  std::lock_guard lock(s.clock.Mutex());
  return s.clock.NowMs();
}

void SleepMs(std::uint32_t ms) {
  auto& s = S();
  std::unique_lock lock(s.clock.Mutex());
  s.clock.WaitUntil(lock, s.clock.DeadlineIn(ms, ms == kForever), [] { return false; });
}

struct Event::Impl {
  explicit Impl(Reset r) : automatic(r == Reset::Automatic) {}
  const bool automatic;
  bool set = false;
};

Event::Event(Reset reset) : impl_(std::make_unique<Impl>(reset)) {
  auto& s = S();
  std::lock_guard lock(s.clock.Mutex());
  // Counts the Event objects alive; the destructor takes this one off again.
  ++s.events;
}

Event::~Event() {
  auto& s = S();
  std::lock_guard lock(s.clock.Mutex());
  --s.events;
}

void Event::Set() {
  auto& s = S();
  std::lock_guard lock(s.clock.Mutex());
  // A flag, not a counter: two Sets before a Wait release only one waiter of an automatic event.
  impl_->set = true;
  s.clock.Changed();
}

void Event::Clear() {
  auto& s = S();
  std::lock_guard lock(s.clock.Mutex());
  impl_->set = false;
}

bool Event::Wait(std::uint32_t timeoutMs) {
  auto& s = S();
  std::unique_lock lock(s.clock.Mutex());
  // The scheduler looks once more when the deadline comes, so a Set on the very instant counts.
  return s.clock.WaitUntil(lock, s.clock.DeadlineIn(timeoutMs, timeoutMs == kForever), [this] {
    if (!impl_->set) return false;
    // Taken under the lock in the step that sees it, so no second waiter can have the same Set.
    if (impl_->automatic) impl_->set = false;
    return true;
  });
}

std::thread StartThread(std::function<void()> body) {
  auto& s = S();
  {
    std::lock_guard lock(s.clock.Mutex());
    // Comes before the thread is made, so the virtual clock treats it as running from the start.
    s.clock.ThreadCreated();
  }
  std::thread thread([&s, body = std::move(body)] {
    {
      std::lock_guard lock(s.clock.Mutex());
      s.clock.ThreadEntered();
    }
    struct Exit {
      sim::World::State& s;
      explicit Exit(sim::World::State& state) : s(state) {}
      Exit(const Exit&) = delete;
      Exit& operator=(const Exit&) = delete;
      Exit(Exit&&) = delete;
      Exit& operator=(Exit&&) = delete;
      ~Exit() {
        std::lock_guard lock(s.clock.Mutex());
        s.clock.ThreadExited();
      }
    } exit{s};
    body();
  });
  std::unique_lock lock(s.clock.Mutex());
  // Delays the starter's return by starterHoldMs, which gives the new thread a head start.
  if (s.starterHoldMs > 0) {
    s.clock.WaitUntil(lock, s.clock.DeadlineIn(s.starterHoldMs, false), [] { return false; });
  }
  return thread;
}

void WriteDebugText(const char* text) {
  auto& s = S();
  std::function<void(const std::string&)> sink;
  std::string line = text == nullptr ? std::string() : std::string(text);
  {
    std::lock_guard lock(s.clock.Mutex());
    s.debugOutput.push_back(line);
    sink = s.debugSink;
  }
  // Runs without the lock, so the sink may call the platform again.
  if (sink) sink(line);
}

void ShowMessageBox(const std::string& text) {
  auto& s = S();
  std::lock_guard lock(s.clock.Mutex());
  s.messageBoxes.push_back(text);
}

}  // namespace VexoLib::platform
