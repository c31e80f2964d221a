// Asks the Vexo device for its firmware version and run mode in one request and answer.
#include <algorithm>
#include <string>

#include "../platform/Platform.h"
#include "Codes.h"
#include "DeviceOps.h"
#include "hid/TracedHid.h"

namespace VexoLib {

using namespace codes;
using platform::HidAccess;
using platform::HidOpenError;
using platform::HidReport;
using platform::HidUse;
using platform::TransferResult;

namespace {

constexpr std::uint8_t kTargetInfoCode = 0xCC;

std::string VersionText(const HidReport& answer) {
  return std::to_string(answer[3]) + "." + std::to_string(answer[4]) + "." +
         std::to_string(answer[5]) + "." + std::to_string(answer[6]);
}

}  // namespace

TargetInfo QueryTargetInfo(const std::string& path) {
  TargetInfo info;
  // Both handles are open before the request goes out; the read handle closes first.
  auto write = hid::Open(path, HidAccess::Write, HidUse::Transfers);
  if (write.error != HidOpenError::None) {
    info.busy = write.error == HidOpenError::Busy;
    info.lastError = kCannotOpen;
    return info;
  }
  auto read = hid::Open(path, HidAccess::Read, HidUse::Transfers);
  if (read.error != HidOpenError::None) {
    info.busy = read.error == HidOpenError::Busy;
    info.lastError = kCannotOpen;
    return info;
  }

  HidReport request{};
  request[1] = kTargetInfoCode;
  std::fill(request.begin() + 2, request.end(), std::uint8_t{0xFF});
  switch (write.device->Write(request, kQueryWaitMs)) {
    case TransferResult::FailedAtOnce:
      info.lastError = kQueryWriteFailed;
      return info;
    case TransferResult::TimedOut:
      info.lastError = kQueryTimedOut;
      return info;
    case TransferResult::Done:
    case TransferResult::Ended:  // ended either way: how it ended is not looked at
      break;
  }

  HidReport answer{};  // byte 0, the report ID, is 0 before the read
  switch (read.device->Read(answer, kQueryWaitMs)) {
    case TransferResult::FailedAtOnce:
      info.lastError = kQueryReadFailed;
      return info;
    case TransferResult::TimedOut:
      info.lastError = kQueryTimedOut;
      return info;
    case TransferResult::Done:
    case TransferResult::Ended:  // a read that ended without a report leaves `answer` as it was
      break;
  }

  if (answer[1] == kTargetInfoCode) {
    info.answered = true;
    info.version = VersionText(answer);
    info.runMode = answer[8];
  }
  return info;
}

bool GetTargetInfo(State& d) {
  d.DevLastErr = kNoError;
  const TargetInfo info = QueryTargetInfo(PathOf(d.DetailedInterfaceDataStructure));
  if (info.busy) d.deviceInUse = true;
  if (info.answered) {
    d.fw_version = info.version;
    d.RunMode = info.runMode;
  }
  d.DevLastErr = info.lastError;
  return info.lastError == kNoError;
}

}  // namespace VexoLib
