#include "BridgeFacts.h"

namespace Vexo {

using VexoLib::BridgeInfo;
using VexoLib::BridgeState;

const char* StateWord(BridgeState state) {
  switch (state) {
    case BridgeState::Attached:
      return "attached";
    case BridgeState::OtherRunMode:
      return "other-run-mode";
    case BridgeState::CannotOpen:
      return "cannot-open";
    case BridgeState::InUse:
      return "in-use";
    case BridgeState::NoAnswer:
      return "no-answer";
  }
  return "no-answer";
}

Result ResultOf(BridgeState state) {
  switch (state) {
    case BridgeState::Attached:
      return Result::Ok;
    case BridgeState::OtherRunMode:
      return Result::OtherRunMode;
    case BridgeState::CannotOpen:
      return Result::CannotOpen;
    case BridgeState::InUse:
      return Result::InUse;
    case BridgeState::NoAnswer:
      return Result::NoAnswer;
  }
  return Result::Error;
}

namespace {

std::string QueryErrorText(std::int32_t code) {
  switch (code) {
    case 1:
      return "time-out";
    case 2:
      return "it could not be opened";
    case 3:
      return "the request failed at once";
    case 4:
      return "the answer's read failed at once";
    default:
      return "the answer was no target information";
  }
}

}  // namespace

std::string WhyNot(const BridgeInfo& bridge) {
  const std::string at = "the bridge at " + bridge.path;
  switch (bridge.state) {
    case BridgeState::Attached:
      return {};
    case BridgeState::OtherRunMode:
      return at + " runs in mode " + std::to_string(bridge.runMode) + ", not in its application (mode 0)";
    case BridgeState::CannotOpen:
      return at + " cannot be opened (on Linux: see the udev rule in the README)";
    case BridgeState::InUse:
      return at + " is in use by another program's update";
    case BridgeState::NoAnswer:
      return at + " does not answer (" + QueryErrorText(bridge.queryError) + ")";
  }
  return {};
}

nlohmann::json BridgeJson(const BridgeInfo& bridge) {
  const bool answered = !bridge.firmwareVersion.empty();
  return {{"path", bridge.path},
          {"hardwareId", bridge.hardwareId},
          {"state", StateWord(bridge.state)},
          {"firmwareVersion", answered ? nlohmann::json(bridge.firmwareVersion) : nlohmann::json()},
          {"runMode", answered ? nlohmann::json(bridge.runMode) : nlohmann::json()},
          {"deviceLastError", bridge.lastError},
          {"queryError", bridge.queryError}};
}

std::string BridgeStateText(const BridgeInfo& bridge) {
  switch (bridge.state) {
    case BridgeState::Attached:
    case BridgeState::OtherRunMode:
      return std::string(bridge.state == BridgeState::Attached ? "attached" : "other run mode") +
             ", firmware " + bridge.firmwareVersion + ", run mode " + std::to_string(bridge.runMode);
    case BridgeState::CannotOpen:
      return "cannot be opened";
    case BridgeState::InUse:
      return "in use by another program's update";
    case BridgeState::NoAnswer:
      return "no answer (" + QueryErrorText(bridge.queryError) + ")";
  }
  return {};
}

Result ResultOfFailedInit(VexoLib::VexoDevice& device, std::string& why) {
  const std::int32_t lastError = device.DeviceLastError();
  if (device.IsDeviceInUse()) {
    why = "the bridge is in use by another program's update";
    return Result::InUse;
  }
  switch (lastError) {
    case 0:
      why = "the bridge is gone";
      return Result::NoBridge;
    case 2:
      why = "the bridge cannot be opened";
      return Result::CannotOpen;
    default:
      if (!device.FirmwareVersion().empty()) {
        why = "the bridge is not in its application mode";
        return Result::OtherRunMode;
      }
      why = "the bridge does not answer";
      return Result::NoAnswer;
  }
}

}  // namespace Vexo
