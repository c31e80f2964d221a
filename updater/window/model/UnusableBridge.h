// Why a bridge that Init or DeviceChange would not take cannot be used, for the window to say
// so in words: the device object tells only that it is unusable (DeviceLastError 6), so the
// bridge is examined once more, as Init examines it.
#pragma once

#include <cstdint>

#include "UpdaterState.h"

namespace TiloWindow {

struct BridgeFinding {
  BridgeStatus status = BridgeStatus::Absent;
  std::int32_t runMode = -1;
};

// After a look at the bridge that did not attach it: `inUse` from IsDeviceInUse, `lastError`
// from DeviceLastError. Absent when no bridge is listed; Looking when it has become usable
// since, for the device object to look again.
BridgeFinding FindWhyUnusable(const char* deviceId, bool inUse, std::int32_t lastError);

// Whether a bridge is listed at all (the system's list alone: nothing is opened).
bool BridgeListed(const char* deviceId);

}  // namespace TiloWindow
