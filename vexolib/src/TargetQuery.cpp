// Asks the Vexo device for its firmware version and run mode in one request and answer.
#include <array>
#include <string>

#include "../platform/Platform.h"
#include "DeviceOps.h"
#include "io/Transfer.h"

namespace VexoLib {

using namespace platform;

namespace {

constexpr DWORD kQueryWaitMs = 10000;
constexpr std::uint8_t kTargetInfoCode = 0xCC;

enum : std::int32_t {
  kNoError = 0,
  kTimedOut = 1,
  kCannotOpen = 2,
  kWriteFailed = 3,
  kReadFailed = 4,
};

std::string VersionText(const Report& answer) {
  return std::to_string(answer[3]) + "." + std::to_string(answer[4]) + "." +
         std::to_string(answer[5]) + "." + std::to_string(answer[6]);
}

}  // namespace

bool GetTargetInfo(State& d) {
  d.DevLastErr = kNoError;
  const auto record = d.DetailedInterfaceDataStructure;
  const std::u16string path = record ? record->DevicePath() : std::u16string();

  DeviceHandle write = DeviceHandle::Open(path, GENERIC_WRITE, FILE_FLAG_OVERLAPPED);
  if (!write.Opened()) {
    d.DevLastErr = kCannotOpen;
    return false;
  }
  DeviceHandle read = DeviceHandle::Open(path, GENERIC_READ, FILE_FLAG_OVERLAPPED);
  if (!read.Opened()) {
    d.DevLastErr = kCannotOpen;
    return false;
  }

  // Declared after the handles, so that they end first: each cancels and waits for its own
  // transfer before its buffer and event go, and the handles close after.
  OverlappedTransfer reading(read, /*manualReset=*/true);
  OverlappedTransfer writing(write, /*manualReset=*/true);

  Report request{};
  request[1] = kTargetInfoCode;
  std::fill(request.begin() + 2, request.end(), std::uint8_t{0xFF});

  if (writing.StartWrite(request) == TransferStart::Failed) {
    d.DevLastErr = kWriteFailed;
    return false;
  }
  if (!writing.Wait(kQueryWaitMs)) {
    d.DevLastErr = kTimedOut;
    return false;
  }
  writing.Collect(/*wait=*/true);

  Report& answer = reading.Buffer();
  answer[0] = 0;
  if (reading.StartRead() == TransferStart::Failed) {
    d.DevLastErr = kReadFailed;
    return false;
  }
  if (!reading.Wait(kQueryWaitMs)) {
    d.DevLastErr = kTimedOut;
    return false;
  }
  reading.Collect(/*wait=*/true);

  if (answer[1] == kTargetInfoCode) {
    d.fw_version = VersionText(answer);
    d.RunMode = answer[8];
  }
  return d.DevLastErr == kNoError;
}

}  // namespace VexoLib
