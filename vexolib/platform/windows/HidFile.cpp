#include "HidFile.h"

#include <chrono>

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
  HANDLE handle = k.CreateFileW(wide.c_str(), desiredAccess, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING,
                                use == HidUse::Transfers ? FILE_FLAG_OVERLAPPED : 0, nullptr);
  const DWORD error = k.GetLastError();
  const bool valid = handle != nullptr && handle != InvalidHandle();
  if (error != ERROR_SUCCESS || !valid) {
    if (valid) k.CloseHandle(handle);
    return {nullptr, error != ERROR_SUCCESS ? OpenErrorOf(error) : HidOpenError::Failed};
  }
  return {std::make_unique<HidFile>(k, handle, use), HidOpenError::None};
}

HidFile::HidFile(const Kernel32Calls& k, HANDLE handle, HidUse use)
    : k_(k), handle_(handle), use_(use) {}

HidFile::~HidFile() { k_.CloseHandle(handle_); }

bool HidFile::Begin() {
  const std::lock_guard lock(mutex_);
  if (cancelled_) return false;
  underWay_ = true;
  return true;
}

void HidFile::End() {
  {
    const std::lock_guard lock(mutex_);
    underWay_ = false;
  }
  ended_.notify_all();
}

TransferResult HidFile::Write(const HidReport& report, std::uint32_t timeoutMs) {
  if (use_ == HidUse::Probe || !Begin()) return TransferResult::FailedAtOnce;
  TransferResult result = TransferResult::FailedAtOnce;
  if (use_ == HidUse::BlockingWrites) {
    DWORD written = 0;
    if (k_.WriteFile(handle_, report.data(), kReportBytes, &written, nullptr) != FALSE) {
      result = TransferResult::Done;
    } else if (k_.GetLastError() == ERROR_OPERATION_ABORTED) {
      result = TransferResult::Ended;
    }
  } else {
    HidReport buffer = report;  // one path for both directions, which takes a writable buffer
    result = Overlapped(false, buffer.data(), timeoutMs);
  }
  End();
  return result;
}

TransferResult HidFile::Read(HidReport& report, std::uint32_t timeoutMs) {
  if (use_ != HidUse::Transfers || !Begin()) return TransferResult::FailedAtOnce;
  HidReport buffer{};  // a shorter report leaves the rest 0
  const TransferResult result = Overlapped(true, buffer.data(), timeoutMs);
  End();
  if (result == TransferResult::Done) {
    buffer[0] = 0;
    report = buffer;
  }
  return result;
}

TransferResult HidFile::Overlapped(bool read, std::uint8_t* buffer, std::uint32_t timeoutMs) {
  HANDLE event = k_.CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (event == nullptr) return TransferResult::FailedAtOnce;
  OVERLAPPED overlapped{};
  overlapped.hEvent = event;
  const BOOL started = read ? k_.ReadFile(handle_, buffer, kReportBytes, nullptr, &overlapped)
                            : k_.WriteFile(handle_, buffer, kReportBytes, nullptr, &overlapped);
  TransferResult result = TransferResult::Done;  // completed at once
  if (started == FALSE) {
    result = k_.GetLastError() == ERROR_IO_PENDING ? AwaitEnd(overlapped, timeoutMs)
                                                    : TransferResult::FailedAtOnce;
  }
  k_.CloseHandle(event);
  return result;
}

TransferResult HidFile::AwaitEnd(OVERLAPPED& overlapped, std::uint32_t timeoutMs) {
  DWORD transferred = 0;
  // A wait that ran out looks once more: a thread resumed after its deadline may find the
  // transfer ended meanwhile.
  if (k_.WaitForSingleObject(overlapped.hEvent, timeoutMs) == WAIT_OBJECT_0 ||
      k_.WaitForSingleObject(overlapped.hEvent, 0) == WAIT_OBJECT_0) {
    return k_.GetOverlappedResult(handle_, &overlapped, &transferred, TRUE) != FALSE
               ? TransferResult::Done
               : TransferResult::Ended;
  }
  // The cancel only asks; the transfer has ended when GetOverlappedResult returns. One that
  // completed in between keeps its report.
  k_.CancelIoEx(handle_, &overlapped);
  return k_.GetOverlappedResult(handle_, &overlapped, &transferred, TRUE) != FALSE
             ? TransferResult::Done
             : TransferResult::TimedOut;
}

void HidFile::Cancel() {
  std::unique_lock lock(mutex_);
  cancelled_ = true;
  // A transfer whose thread is just entering ReadFile or WriteFile escapes a cancel that comes
  // before it, a synchronous write for as long as the device takes: cancel until it has ended.
  while (underWay_) {
    k_.CancelIoEx(handle_, nullptr);
    ended_.wait_for(lock, kCancelRetry, [this] { return !underWay_; });
  }
}

}  // namespace VexoLib::platform::win32
