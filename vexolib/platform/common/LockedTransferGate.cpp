#include "LockedTransferGate.h"

namespace VexoLib::platform {

LockedTransferGate::Transfer::Transfer(LockedTransferGate& gate)
    : gate_(gate), started_([&gate] {
        const std::lock_guard lock(gate.mutex_);
        return gate.gate_.Begin();
      }()) {}

LockedTransferGate::Transfer::~Transfer() {
  if (!started_) return;
  // Told under the lock: a Cancel that sees the end may let the gate's owner go at once.
  const std::lock_guard lock(gate_.mutex_);
  gate_.gate_.End();
  gate_.ended_.notify_all();
}

void LockedTransferGate::Cancel(const std::function<void()>& interrupt) {
  std::unique_lock lock(mutex_);
  gate_.Cancel();
  if (!gate_.UnderWay()) return;
  interrupt();
  ended_.wait(lock, [this] { return !gate_.UnderWay(); });
}

void LockedTransferGate::Cancel(const std::function<void()>& interrupt,
                                std::chrono::milliseconds retry) {
  std::unique_lock lock(mutex_);
  gate_.Cancel();
  while (gate_.UnderWay()) {
    interrupt();
    ended_.wait_for(lock, retry, [this] { return !gate_.UnderWay(); });
  }
}

}  // namespace VexoLib::platform
