// A field that a background worker acts on and that other threads store: each store wakes the
// worker. A worker whose step depends on such fields alone need not look at them on a clock:
// after a step it pauses until one of them is stored (Supervision.cpp).
#pragma once

#include <atomic>
#include <memory>

#include "BackgroundWorker.h"

namespace VexoLib {

template <class T>
class WorkerInput {
 public:
  // `worker` may still be empty: stores before it is made wake nobody, and nobody waits then.
  WorkerInput(T initial, const std::unique_ptr<BackgroundWorker>& worker) : value_(initial), worker_(worker) {}
  WorkerInput(const WorkerInput&) = delete;
  WorkerInput& operator=(const WorkerInput&) = delete;

  WorkerInput& operator=(T value) {
    store(value);
    return *this;
  }
  void store(T value, std::memory_order order = std::memory_order_seq_cst) {
    // Stored first: the woken worker must see it.
    value_.store(value, order);
    if (worker_) worker_->Wake();
  }
  [[nodiscard]] T load(std::memory_order order = std::memory_order_seq_cst) const { return value_.load(order); }
  operator T() const { return value_.load(); }  // NOLINT(google-explicit-constructor): a field, read as atomics are

 private:
  std::atomic<T> value_;
  const std::unique_ptr<BackgroundWorker>& worker_;
};

}  // namespace VexoLib
