// What ends a background worker's pause early: its cancellation, or a store of a field it acts
// on (WorkerInput.h). Shared by the worker and by whoever wakes it, so that a store made while
// the worker is being destroyed, or after, touches this and not the worker.
#pragma once

#include <atomic>

#include "../../platform/Platform.h"

namespace VexoLib {

class WorkerWake {
 public:
  // From any thread: ends the worker's pause until woken, or its next one.
  void Wake() {
    woken_.store(true);
    event_.Set();
  }
  // From any thread: ends the worker's pause of any kind, which then looks at why.
  void Interrupt() { event_.Set(); }

  // The worker's side.
  bool TakeWake() { return woken_.exchange(false); }
  void Wait(std::uint32_t ms) { event_.Wait(ms); }
  void Reset() {
    woken_.store(false);
    event_.Clear();
  }

 private:
  platform::Event event_{platform::Event::Reset::Automatic};
  std::atomic<bool> woken_{false};
};

}  // namespace VexoLib
