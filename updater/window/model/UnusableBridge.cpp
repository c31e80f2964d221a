#include "UnusableBridge.h"

#include <exception>
#include <vector>

#include "vexolib/BridgeSurvey.h"

namespace TiloWindow {

namespace {
constexpr std::int32_t kCannotOpen = 2;  // DeviceLastError after Init's test open failed

std::vector<VexoLib::BridgeInfo> Listed(const char* deviceId) {
  try {
    return VexoLib::FindBridges(deviceId);
  } catch (const std::exception&) {
    return {};  // the system's list cannot be read: nothing to show
  }
}

}  // namespace

bool BridgeListed(const char* deviceId) { return !Listed(deviceId).empty(); }

BridgeFinding FindWhyUnusable(const char* deviceId, bool inUse, std::int32_t lastError) {
  if (inUse) return {BridgeStatus::InUse};
  const std::vector<VexoLib::BridgeInfo> bridges = Listed(deviceId);
  if (bridges.empty()) return {BridgeStatus::Absent};
  if (lastError == kCannotOpen) return {BridgeStatus::CannotOpen};
  // The one Init and DeviceChange take is the first listed.
  const VexoLib::BridgeInfo bridge = VexoLib::ExamineBridge(bridges.front().path);
  switch (bridge.state) {
    case VexoLib::BridgeState::Attached:
      return {BridgeStatus::Looking};
    case VexoLib::BridgeState::OtherRunMode:
      return {BridgeStatus::OtherRunMode, bridge.runMode};
    case VexoLib::BridgeState::CannotOpen:
      return {BridgeStatus::CannotOpen};
    case VexoLib::BridgeState::InUse:
      return {BridgeStatus::InUse};
    case VexoLib::BridgeState::NoAnswer:
      break;
  }
  return {BridgeStatus::NoAnswer};
}

}  // namespace TiloWindow
