// One thread's message loop as a file descriptor that a host's own event loop waits on: readable
// while posted work waits, and from the moment the thread's earliest tick is due. The common
// loop tells it of every change, under its lock; each backend makes it of what its system has.
#pragma once

#include <cstdint>
#include <memory>

namespace VexoLib::platform::loop {

// A due time that never comes: no tick is waiting.
inline constexpr std::uint64_t kNever = ~std::uint64_t{0};

class LoopDescriptor {
 public:
  // Null when the backend has no such descriptor, or the system refused one (errno says why).
  static std::unique_ptr<LoopDescriptor> Open();

  LoopDescriptor() = default;
  virtual ~LoopDescriptor() = default;
  LoopDescriptor(const LoopDescriptor&) = delete;
  LoopDescriptor& operator=(const LoopDescriptor&) = delete;
  LoopDescriptor(LoopDescriptor&&) = delete;
  LoopDescriptor& operator=(LoopDescriptor&&) = delete;

  [[nodiscard]] virtual int Get() const = 0;
  // Posted messages or a quit wait (true), or none is left (false).
  virtual void ShowPosted(bool waiting) = 0;
  // When the next tick is due, on NowMs's clock; kNever when none is.
  virtual void ShowNextTick(std::uint64_t dueMs) = 0;
};

}  // namespace VexoLib::platform::loop
