// One write or read request as its thread and its starter share it: whether it has been
// abandoned, and the device handles whose transfers an abandonment cancels.
//
// An abandoned thread changes no member of the device object: every store it makes goes
// through Publish, under the same lock that Abandon takes, so a store either happens before
// the abandonment or not at all.
#pragma once

#include <initializer_list>
#include <memory>
#include <mutex>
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

  // Runs `store` unless the run has been abandoned.
  template <class Store>
  void Publish(Store&& store) {
    std::lock_guard lock(mutex_);
    if (!abandoned_) store();
  }

 private:
  mutable std::mutex mutex_;
  bool abandoned_ = false;
  std::vector<platform::HANDLE> handles_;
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
