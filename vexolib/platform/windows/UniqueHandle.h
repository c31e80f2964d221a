// A handle the backend owns, closed by the same table of bound functions that made it (so a
// test's fake sees every close), as UniqueFd closes a descriptor on Linux. Null and
// InvalidHandle() are both "none": the system's calls fail with one or the other.
#pragma once

#include <utility>

#include "SystemCalls.h"

namespace VexoLib::platform::win32 {

using CloseFn = BOOL(VEXO_WINAPI*)(void* handle);

template <class Calls, CloseFn Calls::*Close>
class UniqueSystemHandle {
 public:
  UniqueSystemHandle() = default;
  // Takes `handle`, whatever a call of `calls` returned.
  UniqueSystemHandle(const Calls& calls, void* handle) : calls_(&calls), handle_(handle) {}
  ~UniqueSystemHandle() { Reset(); }
  UniqueSystemHandle(UniqueSystemHandle&& other) noexcept
      : calls_(other.calls_), handle_(std::exchange(other.handle_, nullptr)) {}
  UniqueSystemHandle& operator=(UniqueSystemHandle&& other) noexcept {
    if (this != &other) {
      Reset();
      calls_ = other.calls_;
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  UniqueSystemHandle(const UniqueSystemHandle&) = delete;
  UniqueSystemHandle& operator=(const UniqueSystemHandle&) = delete;

  [[nodiscard]] void* Get() const { return handle_; }
  [[nodiscard]] bool Valid() const { return handle_ != nullptr && handle_ != InvalidHandle(); }
  void Reset() {
    if (Valid()) (calls_->*Close)(handle_);
    handle_ = nullptr;
  }

 private:
  const Calls* calls_ = nullptr;
  void* handle_ = nullptr;
};

// Files, events and mutexes: CloseHandle.
using UniqueHandle = UniqueSystemHandle<Kernel32Calls, &Kernel32Calls::CloseHandle>;
// A device information set: SetupDiDestroyDeviceInfoList.
using UniqueDeviceInfoList =
    UniqueSystemHandle<SetupApiCalls, &SetupApiCalls::DestroyDeviceInfoList>;

}  // namespace VexoLib::platform::win32
