// One run of the device object: a write request, a read request or a programming run. The run
// object is what its thread, its blocking starter and the device object's destructor share: its
// kind, its outcome, its abandonment (which cancels its transfers and ends its pauses), the
// starter's deadline, and its end.
//
// The run stores into the device object's members only through Publish and End, which test the
// abandoned flag under the same lock that Abandon sets it under: once Abandon has returned, the
// run changes no member any more. The run keeps its own outcome too, so that those who ask how
// it ended (its blocking starter, ReadRequestOutcome, the end's notification) read the run's
// own rather than the member that the supervision worker settles.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "../../platform/Platform.h"

namespace VexoLib {

enum class RunKind : std::uint8_t { Write, Read, Programming };

class Run {
 public:
  explicit Run(RunKind kind) : kind_(kind) {}

  [[nodiscard]] RunKind Kind() const { return kind_; }

  // Runs `store` unless the run has been abandoned; false once it was.
  template <class Store>
  bool Publish(Store&& store) {
    std::lock_guard lock(mutex_);
    if (abandoned_) return false;
    store();
    return true;
  }
  // The run's last stores: records `outcome` and runs `store`, unless the run was abandoned.
  template <class Store>
  bool End(std::uint8_t outcome, Store&& store) {
    std::lock_guard lock(mutex_);
    if (abandoned_) return false;
    outcome_ = outcome;
    store();
    return true;
  }
  // How the run ended; none while it is under way or once it was abandoned first.
  [[nodiscard]] std::optional<std::uint8_t> Outcome() const;

  // Abandons the run unless it has reached its end: later stores are refused, its pause ends
  // and its devices' transfers are cancelled, those under way and those to come. Returns the
  // outcome when the run had ended first.
  std::optional<std::uint8_t> Abandon();
  [[nodiscard]] bool Abandoned() const;

  // A pause on the platform's clock; false when abandonment cut it short.
  bool Pause(std::uint32_t ms);

  // The run's open devices, whose transfers abandonment cancels. A device is tracked from its
  // open to just before it closes, so no cancel ever reaches a closed one; a device tracked
  // after the abandonment is cancelled at once.
  void Track(platform::HidDevice* device);
  void Untrack(platform::HidDevice* device);

  // A blocking starter's deadline on the platform's clock, fixed before the run's thread
  // starts. Every wait of the run then ends strictly after it, so the starter, not the run's
  // own time-out, decides what an unanswered exchange gives, however the two are scheduled.
  void SetStarterDeadline(std::uint64_t deadline) { starterDeadline_ = deadline; }
  // How long the run waits when it would wait `ms`.
  [[nodiscard]] std::uint32_t WaitMs(std::uint32_t ms) const;

  // The run's very last act; AwaitFinish waits for it, at most `limitMs`.
  void Finished();
  bool AwaitFinish(std::uint32_t limitMs);
  [[nodiscard]] bool HasFinished() { return finished_.Wait(0); }

 private:
  const RunKind kind_;
  mutable std::mutex mutex_;
  bool abandoned_ = false;
  std::optional<std::uint8_t> outcome_;
  std::vector<platform::HidDevice*> devices_;
  std::optional<std::uint64_t> starterDeadline_;  // written before the thread exists
  platform::Event wake_{platform::Event::Reset::Manual};      // set once, by abandonment
  platform::Event finished_{platform::Event::Reset::Manual};  // set once, by the run's end
};

// Tracks `device` for `run` while it lives: declared right after the device, it goes first.
class TrackedDevice {
 public:
  TrackedDevice(Run& run, platform::HidDevice* device) : run_(run), device_(device) {
    if (device_ != nullptr) run_.Track(device_);
  }
  ~TrackedDevice() {
    if (device_ != nullptr) run_.Untrack(device_);
  }
  TrackedDevice(const TrackedDevice&) = delete;
  TrackedDevice& operator=(const TrackedDevice&) = delete;

 private:
  Run& run_;
  platform::HidDevice* device_;
};

// A run of one kind that a device object keeps: the last one started, for those who ask how it
// ended after the supervision worker has settled the member.
class RunSlot {
 public:
  void Set(std::shared_ptr<Run> run) {
    std::lock_guard lock(mutex_);
    run_ = std::move(run);
  }
  [[nodiscard]] std::shared_ptr<Run> Get() const {
    std::lock_guard lock(mutex_);
    return run_;
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<Run> run_;
};

// The runs of one device object that may still be under way, so that its destruction can
// abandon them and wait for their end.
class RunList {
 public:
  void Add(const std::shared_ptr<Run>& run);
  void AbandonAll();

 private:
  std::mutex mutex_;
  std::vector<std::weak_ptr<Run>> runs_;  // a run ends with its thread's last reference
};

}  // namespace VexoLib
