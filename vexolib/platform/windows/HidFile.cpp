#include "HidFile.h"

#include <chrono>
#include <utility>

#include "BridgeClaim.h"
#include "Utf16.h"

namespace VexoLib::platform::win32 {

namespace {

constexpr DWORD kReportBytes = kHidReportSize;

// Between tries of a cancel that found its transfer not yet started.
constexpr std::chrono::milliseconds kCancelRetry{1};

}  // namespace

HidOpenError OpenErrorOf(DWORD lastError) {
  switch (lastError) {
    case ERROR_SUCCESS:
      return HidOpenError::None;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return HidOpenError::NotFound;
    case ERROR_DEVICE_NOT_CONNECTED:
      return HidOpenError::Gone;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return HidOpenError::Denied;
    default:
      return HidOpenError::Failed;
  }
}

HidFileOpened OpenHidFile(const Kernel32Calls& k, const std::string& path, HidAccess access,
                          HidUse use) {
  if (path.empty()) return {nullptr, HidOpenError::NotFound};
  if (AnotherProcessClaims(k, path)) return {nullptr, HidOpenError::Busy};
  const std::u16string wide = Utf8ToUtf16(path);
  // Shared both ways: the query, the exchanges and a run each open their own handles beside
  // one another. Only transfers with a time-out are overlapped; a test-open and the blocking
  // write handle are synchronous.
  const DWORD desiredAccess = access == HidAccess::Read ? GENERIC_READ : GENERIC_WRITE;
  UniqueHandle handle(k, k.CreateFileW(wide.c_str(), desiredAccess,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                       use == HidUse::Transfers ? FILE_FLAG_OVERLAPPED : 0,
                                       nullptr));
  const DWORD error = k.GetLastError();
  if (error != ERROR_SUCCESS || !handle.Valid()) {
    return {nullptr, error != ERROR_SUCCESS ? OpenErrorOf(error) : HidOpenError::Failed};
  }
  return {std::make_unique<HidFile>(k, std::move(handle), use), HidOpenError::None};
}

HidFile::HidFile(const Kernel32Calls& k, UniqueHandle handle, HidUse use)
    : k_(k), handle_(std::move(handle)), use_(use) {}

TransferResult HidFile::Write(const HidReport& report, std::uint32_t timeoutMs) {
  if (use_ == HidUse::Probe) return TransferResult::FailedAtOnce;
  const LockedTransferGate::Transfer transfer(gate_);
  if (!transfer.Started()) return TransferResult::FailedAtOnce;
  if (use_ == HidUse::BlockingWrites) {
    DWORD written = 0;
    if (k_.WriteFile(handle_.Get(), report.data(), kReportBytes, &written, nullptr) != FALSE) {
      return TransferResult::Done;
    }
    return k_.GetLastError() == ERROR_OPERATION_ABORTED ? TransferResult::Ended
                                                         : TransferResult::FailedAtOnce;
  }
  HidReport buffer = report;  // one path for both directions, which takes a writable buffer
  return Overlapped(false, buffer.data(), timeoutMs);
}

TransferResult HidFile::Read(HidReport& report, std::uint32_t timeoutMs) {
  if (use_ != HidUse::Transfers) return TransferResult::FailedAtOnce;
  const LockedTransferGate::Transfer transfer(gate_);
  if (!transfer.Started()) return TransferResult::FailedAtOnce;
  HidReport buffer{};  // a shorter report leaves the rest 0
  const TransferResult result = Overlapped(true, buffer.data(), timeoutMs);
  if (result == TransferResult::Done) {
    buffer[0] = 0;
    report = buffer;
  }
  return result;
}

TransferResult HidFile::Overlapped(bool read, std::uint8_t* buffer, std::uint32_t timeoutMs) {
  // Closed on the way out, after the transfer has ended.
  const UniqueHandle event(k_, k_.CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!event.Valid()) return TransferResult::FailedAtOnce;
  OVERLAPPED overlapped{};
  overlapped.hEvent = event.Get();
  const BOOL started =
      read ? k_.ReadFile(handle_.Get(), buffer, kReportBytes, nullptr, &overlapped)
           : k_.WriteFile(handle_.Get(), buffer, kReportBytes, nullptr, &overlapped);
  if (started != FALSE) return TransferResult::Done;  // completed at once
  return k_.GetLastError() == ERROR_IO_PENDING ? AwaitEnd(overlapped, timeoutMs)
                                                : TransferResult::FailedAtOnce;
}

TransferResult HidFile::AwaitEnd(OVERLAPPED& overlapped, std::uint32_t timeoutMs) {
  DWORD transferred = 0;
  // A wait that ran out looks once more: a thread resumed after its deadline may find the
  // transfer ended meanwhile.
  if (k_.WaitForSingleObject(overlapped.hEvent, timeoutMs) == WAIT_OBJECT_0 ||
      k_.WaitForSingleObject(overlapped.hEvent, 0) == WAIT_OBJECT_0) {
    return k_.GetOverlappedResult(handle_.Get(), &overlapped, &transferred, TRUE) != FALSE
               ? TransferResult::Done
               : TransferResult::Ended;
  }
  // The cancel only asks; the transfer has ended when GetOverlappedResult returns. One that
  // completed in between keeps its report.
  k_.CancelIoEx(handle_.Get(), &overlapped);
  return k_.GetOverlappedResult(handle_.Get(), &overlapped, &transferred, TRUE) != FALSE
             ? TransferResult::Done
             : TransferResult::TimedOut;
}

void HidFile::Cancel() {
  // A transfer whose thread is just entering ReadFile or WriteFile escapes a cancel that comes
  // before it, a synchronous write for as long as the device takes: cancel until it has ended.
  gate_.Cancel([this] { k_.CancelIoEx(handle_.Get(), nullptr); }, kCancelRetry);
}

}  // namespace VexoLib::platform::win32
