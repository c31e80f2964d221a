// An open HID interface on Windows: CreateFileW with the share mode and flags its use needs,
// overlapped transfers with a time-out on transfer handles, synchronous writes on the blocking
// one, and a cancel that comes from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "../Platform.h"
#include "../common/LockedTransferGate.h"
#include "SystemCalls.h"
#include "UniqueHandle.h"

namespace VexoLib::platform::win32 {

class HidFile {
 public:
  // Takes `handle`, which CreateFileW opened for `use`.
  HidFile(const Kernel32Calls& k, UniqueHandle handle, HidUse use);
  ~HidFile() = default;
  HidFile(const HidFile&) = delete;
  HidFile& operator=(const HidFile&) = delete;

  // The seam's HidDevice calls (Platform.h).
  TransferResult Write(const HidReport& report, std::uint32_t timeoutMs);
  TransferResult Read(HidReport& report, std::uint32_t timeoutMs);
  void Cancel();

 private:
  // ReadFile or WriteFile of one report with an OVERLAPPED and an event of its own; returns
  // only once the transfer has ended, so that its buffer, record and event may go.
  TransferResult Overlapped(bool read, std::uint8_t* buffer, std::uint32_t timeoutMs);
  TransferResult AwaitEnd(OVERLAPPED& overlapped, std::uint32_t timeoutMs);

  const Kernel32Calls& k_;
  const UniqueHandle handle_;
  const HidUse use_;
  LockedTransferGate gate_;
};

struct HidFileOpened {
  std::unique_ptr<HidFile> file;  // set exactly when error is None
  HidOpenError error = HidOpenError::Failed;
};

// The seam's OpenHid (Platform.h): an empty path is not opened (NotFound); an interface that
// another process claims is not touched (Busy); otherwise CreateFileW, judged by the last
// error right after it, as the system's callers do.
HidFileOpened OpenHidFile(const Kernel32Calls& k, const std::string& path, HidAccess access,
                          HidUse use);

// What an open's last error says.
HidOpenError OpenErrorOf(DWORD lastError);

}  // namespace VexoLib::platform::win32
