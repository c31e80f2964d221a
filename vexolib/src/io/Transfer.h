// Device handles and overlapped transfers with their records and events, released in the
// right order on every way out: a transfer still under way is cancelled, and has ended, before
// its buffer, record and event go; the handle outlives its transfers.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "../../platform/Platform.h"

namespace VexoLib {

inline constexpr std::size_t kReportSize = 65;
using Report = std::array<std::uint8_t, kReportSize>;

class DeviceHandle {
 public:
  // Opens `path` shared for reading and writing, existing only. Whether it opened is judged
  // by the last-error code right after the call, as every caller does.
  static DeviceHandle Open(const std::u16string& path, platform::DWORD access,
                           platform::DWORD flags);
  DeviceHandle() = default;
  ~DeviceHandle();
  DeviceHandle(DeviceHandle&& other) noexcept;
  DeviceHandle& operator=(DeviceHandle&& other) noexcept;
  DeviceHandle(const DeviceHandle&) = delete;
  DeviceHandle& operator=(const DeviceHandle&) = delete;

  [[nodiscard]] bool Opened() const { return opened_; }
  [[nodiscard]] platform::HANDLE Get() const { return handle_; }
  void Close();

 private:
  platform::HANDLE handle_ = platform::InvalidHandle();
  bool opened_ = false;
};

enum class TransferStart { Completed, Pending, Failed };

class OverlappedTransfer {
 public:
  OverlappedTransfer(const DeviceHandle& handle, bool manualReset);
  ~OverlappedTransfer();
  OverlappedTransfer(const OverlappedTransfer&) = delete;
  OverlappedTransfer& operator=(const OverlappedTransfer&) = delete;

  [[nodiscard]] bool HasEvent() const { return event_ != nullptr; }
  [[nodiscard]] Report& Buffer() { return buffer_; }

  // Failed: the call returned false with a last error other than "I/O pending".
  TransferStart StartWrite(const Report& report);
  // Reads one report into Buffer().
  TransferStart StartRead();
  // True when the transfer's event was signalled within `ms`.
  bool Wait(platform::DWORD ms);
  // Collects the result; the result itself is not used by any caller.
  void Collect(bool wait);
  // Cancels a transfer that is still under way and waits for it to end.
  void Cancel();
  // The last error of the failed start.
  [[nodiscard]] platform::DWORD StartError() const { return startError_; }

 private:
  TransferStart Started(platform::BOOL ok);

  const DeviceHandle& handle_;
  platform::HANDLE event_;
  platform::OVERLAPPED overlapped_{};
  Report buffer_{};
  Report outgoing_{};
  bool inFlight_ = false;
  platform::DWORD startError_ = 0;
};

}  // namespace VexoLib
