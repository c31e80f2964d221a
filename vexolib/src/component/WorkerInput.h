// A field that a background worker acts on and that other threads store: each store wakes the
// worker. A worker whose step depends on such fields alone need not look at them on a clock:
// after a step it pauses until one of them is stored (Supervision.cpp).
#pragma once

#include <atomic>
#include <memory>

#include "WorkerWake.h"

namespace VexoLib {

template <class T>
class WorkerInput {
 public:
  // `wake` outlives the field: its owner declares it first.
  WorkerInput(T initial, WorkerWake& wake) : value_(initial), wake_(wake) {}
  ~WorkerInput() = default;
  WorkerInput(const WorkerInput&) = delete;
  WorkerInput& operator=(const WorkerInput&) = delete;
  WorkerInput(WorkerInput&&) = delete;
  WorkerInput& operator=(WorkerInput&&) = delete;

  WorkerInput& operator=(T value) {
    store(value);
    return *this;
  }
  void store(T value, std::memory_order order = std::memory_order_seq_cst) {
    // Stored first: the woken worker must see it.
    value_.store(value, order);
    wake_.Wake();
  }
  [[nodiscard]] T load(std::memory_order order = std::memory_order_seq_cst) const { return value_.load(order); }
  operator T() const { return value_.load(); }  // NOLINT(google-explicit-constructor): a field, read as atomics are

 private:
  std::atomic<T> value_;
  WorkerWake& wake_;
};

}  // namespace VexoLib
