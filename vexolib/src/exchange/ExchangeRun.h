// One write or read request as its thread and its starter share it: whether it has been
// abandoned, and the device handles whose transfers an abandonment cancels.
//
// An abandoned thread changes no member of the device object: every store it makes goes
// through Publish, under the same lock that Abandon takes, so a store either happens before
// the abandonment or not at all. The outcome it published is kept here too, so that a blocking
// starter reads its own exchange's outcome rather than the member the supervision worker resets.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "../../platform/Platform.h"

namespace VexoLib {

class ExchangeRun {
 public:
  // Registers the thread's handles for as long as it exists; declared after the handles and
  // before the transfers, it goes after the transfers have ended and before the handles close.
  class Cancellable {
   public:
    Cancellable(ExchangeRun& run, std::initializer_list<platform::HANDLE> handles);
    ~Cancellable();
    Cancellable(const Cancellable&) = delete;
    Cancellable& operator=(const Cancellable&) = delete;

   private:
    ExchangeRun& run_;
  };

  // From now on the thread stores nothing; its transfers under way are cancelled. A transfer
  // it starts later is found by its Abandoned() test right after the start.
  void Abandon();
  [[nodiscard]] bool Abandoned() const;

  // Records `outcome` and runs `store`, unless the run has been abandoned.
  template <class Store>
  void Publish(std::uint8_t outcome, Store&& store) {
    std::lock_guard lock(mutex_);
    if (abandoned_) return;
    outcome_ = outcome;
    store();
  }
  [[nodiscard]] std::optional<std::uint8_t> Outcome() const;

  // A blocking starter's deadline on the platform's clock, fixed before the thread starts.
  // Every wait of the thread then ends strictly after it, so the starter, not the thread's own
  // time-out, decides what an unanswered exchange gives, however the two are scheduled.
  void SetStarterDeadline(std::uint64_t deadline) { starterDeadline_ = deadline; }
  // How long the thread waits when it would wait `ms`.
  [[nodiscard]] platform::DWORD WaitMs(platform::DWORD ms) const;

 private:
  mutable std::mutex mutex_;
  bool abandoned_ = false;
  std::optional<std::uint8_t> outcome_;
  std::vector<platform::HANDLE> handles_;
  std::optional<std::uint64_t> starterDeadline_;  // written before the thread exists
};

// The runs of one device object that may still be under way.
class ExchangeRuns {
 public:
  void Add(const std::shared_ptr<ExchangeRun>& run);
  void AbandonAll();

 private:
  std::mutex mutex_;
  std::vector<std::weak_ptr<ExchangeRun>> runs_;  // a run ends with its thread's last reference
};

}  // namespace VexoLib
