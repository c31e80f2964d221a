// An event with manual or automatic reset, waited on with a time-out on the monotonic clock.
#pragma once

#include <condition_variable>
#include <mutex>

#include "../Platform.h"
#include "HandleTable.h"

namespace VexoLib::platform::linux_backend {

class Event final : public KernelObject {
 public:
  Event(bool manualReset, bool signalled) : manualReset_(manualReset), signalled_(signalled) {}

  void Set();
  void Reset();
  // True when the event was signalled within `ms` (INFINITE waits for ever); an event with
  // automatic reset is then reset again.
  bool Wait(DWORD ms);

 private:
  const bool manualReset_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool signalled_;
};

}  // namespace VexoLib::platform::linux_backend
