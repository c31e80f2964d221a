/*
 * Opens device handles and runs one overlapped read or write at a time over them. A transfer goes
 * from its start through Started, which marks it in flight, to Wait and Collect, or to Cancel.
 * Each new start first cancels what is in flight, because the record and event are reused.
 */
#include "Transfer.h"

namespace VexoLib {

using namespace platform;

DeviceHandle DeviceHandle::Open(const std::u16string& path, DWORD access, DWORD flags) {
  DeviceHandle h;
  h.handle_ = CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, flags, nullptr);
  h.opened_ = GetLastError() == ERROR_SUCCESS;
  return h;
}

DeviceHandle::~DeviceHandle() { Close(); }

DeviceHandle::DeviceHandle(DeviceHandle&& other) noexcept
    : handle_(other.handle_), opened_(other.opened_) {
  other.handle_ = InvalidHandle();
  other.opened_ = false;
}

DeviceHandle& DeviceHandle::operator=(DeviceHandle&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = other.handle_;
    opened_ = other.opened_;
    other.handle_ = InvalidHandle();
    other.opened_ = false;
  }
  return *this;
}

void DeviceHandle::Close() {
  // Neither empty value is closed, and the reset below makes a repeated Close do nothing.
  if (handle_ != InvalidHandle() && handle_ != nullptr) CloseHandle(handle_);
  handle_ = InvalidHandle();
  opened_ = false;
}

OverlappedTransfer::OverlappedTransfer(const DeviceHandle& handle, bool manualReset)
    : handle_(handle), event_(CreateEventW(nullptr, manualReset ? TRUE : FALSE, FALSE, nullptr)) {}

OverlappedTransfer::~OverlappedTransfer() {
  Cancel();
  if (event_ != nullptr) CloseHandle(event_);
}

TransferStart OverlappedTransfer::Started(BOOL ok) {
  if (ok != FALSE) {
    // A transfer that completed at once is marked too, so Collect or Cancel still has to clear it.
    inFlight_ = true;
    return TransferStart::Completed;
  }
  const DWORD error = GetLastError();
  if (error == ERROR_IO_PENDING) {
    inFlight_ = true;
    return TransferStart::Pending;
  }
  startError_ = error;
  return TransferStart::Failed;
}

TransferStart OverlappedTransfer::StartWrite(const Report& report) {
  Cancel();
  // The copy keeps the bytes in place while the write is pending, whatever the caller does with
  // its report.
  outgoing_ = report;
  overlapped_ = OVERLAPPED{};
  if (event_ != nullptr) ResetEvent(event_);
  overlapped_.hEvent = event_;
  return Started(WriteFile(handle_.Get(), outgoing_.data(), kReportSize, nullptr, &overlapped_));
}

TransferStart OverlappedTransfer::StartRead() {
  Cancel();
  overlapped_ = OVERLAPPED{};
  if (event_ != nullptr) ResetEvent(event_);
  overlapped_.hEvent = event_;
  return Started(ReadFile(handle_.Get(), buffer_.data(), kReportSize, nullptr, &overlapped_));
}

bool OverlappedTransfer::Wait(DWORD ms) {
  // A timeout leaves the transfer in flight, for the caller to cancel or wait for again.
  if (event_ == nullptr) return false;
  return WaitForSingleObject(event_, ms) == WAIT_OBJECT_0;
}

void OverlappedTransfer::Collect(bool wait) {
  DWORD transferred = 0;
  GetOverlappedResult(handle_.Get(), &overlapped_, &transferred, wait ? TRUE : FALSE);
  inFlight_ = false;
}

void OverlappedTransfer::Cancel() {
  if (!inFlight_) return;
  CancelIoEx(handle_.Get(), &overlapped_);
  DWORD transferred = 0;
  // Waits for the end, since the system may use the record and buffer until the cancelled transfer
  // is over.
  GetOverlappedResult(handle_.Get(), &overlapped_, &transferred, TRUE);
  inFlight_ = false;
}

}  // namespace VexoLib
