// What a programming run shares with those who may abandon it: the blocking caller, and the
// device object's destructor.
//
// The run stores into the device object's members only through Store and End, which test the
// abandoned flag under the same lock that Abandon sets it under: once Abandon has returned,
// the run changes no member any more. The run's own outcome is kept here too, so that the
// blocking caller reads it rather than the member that the supervision worker resets.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "../../platform/Platform.h"

namespace VexoLib::programming {

class RunControl {
 public:
  RunControl();  // throws std::runtime_error when its events cannot be had
  ~RunControl();
  RunControl(const RunControl&) = delete;
  RunControl& operator=(const RunControl&) = delete;

  // Stores `value` into `member` unless the run was abandoned; false once it was.
  template <class T, class V>
  bool Store(std::atomic<T>& member, V value) {
    std::lock_guard lock(mutex_);
    if (abandoned_) return false;
    member.store(static_cast<T>(value));
    return true;
  }

  // The run's last stores: its outcome into `results`, and "no run" into `progress`. False,
  // and nothing stored, when the run was abandoned first.
  bool End(std::atomic<std::uint8_t>& results, std::atomic<std::int32_t>& progress,
           std::uint8_t outcome);

  // Abandons the run unless it has reached its end: later stores are refused, its pauses end
  // and its transfers are cancelled. Returns the outcome when the run had ended first.
  std::optional<std::uint8_t> Abandon();

  // Cancels the transfers of an abandoned run once more. A synchronous write that the run
  // began just as the first cancel went out escapes it; cancelling again catches it.
  void CancelTransfers();
  // Waits, cancelling again between short waits, until an abandoned run has finished; at
  // most `limitMs` (INFINITE: as long as it takes). True once it has finished.
  bool AwaitFinish(platform::DWORD limitMs);
  // The run's very last act.
  void Finished();

  [[nodiscard]] bool Abandoned() const;
  [[nodiscard]] std::optional<std::uint8_t> Outcome() const;

  // A pause on the platform's clock; false when abandonment cut it short.
  bool Pause(platform::DWORD ms);

  // The run's device handles, which abandonment cancels the transfers of. Untrack comes
  // before the handles close, so that no cancel ever reaches a closed handle.
  void Track(platform::HANDLE write, platform::HANDLE read);
  void Untrack();

 private:
  mutable std::mutex mutex_;
  bool abandoned_ = false;
  std::optional<std::uint8_t> outcome_;
  void CancelLocked();

  platform::HANDLE wake_;      // manual reset: set once, by abandonment
  platform::HANDLE finished_;  // manual reset: set once, by the run's end
  platform::HANDLE write_ = nullptr;
  platform::HANDLE read_ = nullptr;
};

// The runs of one device object that may still be under way, so that its destruction can
// abandon them and wait for their end.
class RunList {
 public:
  void Add(const std::shared_ptr<RunControl>& run);
  void Forget(const RunControl* run);
  void AbandonAll();

 private:
  std::mutex mutex_;
  std::vector<std::weak_ptr<RunControl>> runs_;
};

}  // namespace VexoLib::programming
