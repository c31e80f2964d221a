// Listing and examining the bridges present, by the match, the test open, the target query and
// the attach decision that Init uses.
#include "vexolib/BridgeSurvey.h"

#include "../platform/Platform.h"
#include "Codes.h"
#include "DeviceOps.h"
#include "hid/TracedHid.h"
#include "text/InvariantCase.h"

namespace VexoLib {

namespace {

using namespace codes;
using platform::HidOpenError;

std::string FirstId(const platform::HidInterface& iface) {
  return iface.hardwareIds.empty() ? std::string() : iface.hardwareIds.front();
}

void Examine(BridgeInfo& bridge) {
  const HidOpenError opened = TestOpen(bridge.path);
  if (opened != HidOpenError::None) {
    bridge.state = opened == HidOpenError::Busy ? BridgeState::InUse : BridgeState::CannotOpen;
    bridge.lastError = kCannotOpen;
    if (bridge.state == BridgeState::InUse) bridge.heldBy = platform::ClaimHolder(bridge.path);
    return;
  }
  const TargetInfo info = QueryTargetInfo(bridge.path);
  if (info.busy) {
    // Claimed between the test open and the query.
    bridge.state = BridgeState::InUse;
    bridge.lastError = kUnusable;
    bridge.queryError = info.lastError;
    bridge.heldBy = platform::ClaimHolder(bridge.path);
    return;
  }
  if (info.answered) {
    bridge.firmwareVersion = info.version;
    bridge.runMode = info.runMode;
  }
  switch (DecideAfterQuery(info.lastError == kNoError, bridge.runMode)) {
    case Decision::Attached:
      bridge.state = BridgeState::Attached;
      bridge.lastError = kNoError;
      return;
    case Decision::WrongMode:
      // Without a valid answer Init judges it by the run mode it never got: no answer, really.
      bridge.state = info.answered ? BridgeState::OtherRunMode : BridgeState::NoAnswer;
      break;
    default:
      bridge.state = BridgeState::NoAnswer;
      break;
  }
  bridge.lastError = kUnusable;
  bridge.queryError = info.lastError;
}

}  // namespace

std::vector<BridgeInfo> FindBridges(const std::string& id) {
  const std::string wanted = LowerInvariant(id);
  std::vector<BridgeInfo> bridges;
  for (const auto& iface : hid::Enumerate({wanted, {}})) {
    if (!FirstHardwareIdContains(iface, wanted)) continue;
    BridgeInfo bridge;
    bridge.path = iface.path;
    bridge.hardwareId = FirstId(iface);
    // Only the candidates are looked at closely: on Windows that opens the device.
    auto identity = hid::Describe(iface.path);
    bridge.location = std::move(identity.location);
    bridge.serialNumber = std::move(identity.serialNumber);
    bridges.push_back(std::move(bridge));
  }
  return bridges;
}

BridgeInfo ExamineBridge(const std::string& path) {
  BridgeInfo bridge;
  bridge.path = path;
  for (const auto& iface : hid::Enumerate({{}, path})) {
    if (iface.path == path) {
      bridge.hardwareId = FirstId(iface);
      auto identity = hid::Describe(path);
      bridge.location = std::move(identity.location);
      bridge.serialNumber = std::move(identity.serialNumber);
      break;
    }
  }
  Examine(bridge);
  return bridge;
}

std::vector<BridgeInfo> ListBridges(const std::string& id) {
  std::vector<BridgeInfo> bridges = FindBridges(id);
  for (BridgeInfo& bridge : bridges) Examine(bridge);
  return bridges;
}

}  // namespace VexoLib
