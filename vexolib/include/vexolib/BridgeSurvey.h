// The bridges present, each examined as Init examines the one it picks: for tools that show
// every matching interface and why Init would or would not take it. Nothing here changes a
// device object; an interface that another program's update holds is not touched.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Export.h"

namespace VexoLib {

// What Init would decide for the interface.
enum class BridgeState {
  Attached,      // opened and answered in application mode (run mode 0): Init returns true
  OtherRunMode,  // opened and answered in another run mode
  CannotOpen,    // the test open for writing or for reading failed
  InUse,         // another program's programming run holds it (IsDeviceInUse after Init)
  NoAnswer,      // opened, but the target query failed or its answer was no target information
};

struct BridgeInfo {
  std::string path;        // as the system names the interface (what ExamineBridge takes)
  std::string hardwareId;  // its first hardware ID; empty when the system could not tell
  // Where it is plugged, as the system names it (Linux: the USB port path, "1-4.2"; Windows:
  // the device's location), and its serial number (the USB serial string); empty when the
  // system cannot tell or the bridge has none.
  std::string location;
  std::string serialNumber;
  BridgeState state = BridgeState::NoAnswer;
  // The DeviceLastError that Init would leave for it (0, 2 or 6), and for NoAnswer what the
  // query met: 1 a time-out, 3 or 4 a write or read that failed at once, 2 an open that failed
  // after the test open, 0 an answer that was no target information.
  std::int32_t lastError = 0;
  std::int32_t queryError = 0;
  // From a valid answer (Attached, OtherRunMode): the firmware version ("A.B.C.D") and the run
  // mode; otherwise empty and -1.
  std::string firmwareVersion;
  std::int32_t runMode = -1;
  // InUse: the program that holds it, when the system can tell ("TILO_ZE_update, process
  // 4711": Linux); empty otherwise.
  std::string heldBy;
};

// Every HID interface whose first hardware ID contains `id`, compared as Init compares it
// (without regard to case), in the system's order, and so the one Init picks first, with where
// it is plugged and its serial number. Only enumerates: state and the fields after it are left
// as they start. Throws std::exception when
// the system's enumeration cannot be used at all.
VEXOLIB_API std::vector<BridgeInfo> FindBridges(const std::string& id);
// Examines the interface at `path` as Init does: the test open for writing, then for reading,
// then the target query; `hardwareId` is taken from the system's list (empty when the path is
// not listed).
VEXOLIB_API BridgeInfo ExamineBridge(const std::string& path);
// FindBridges, each of them examined. The query waits up to 10 s for its write and 10 s for its
// answer, so a bridge that does not answer costs up to 20 s.
VEXOLIB_API std::vector<BridgeInfo> ListBridges(const std::string& id);

}  // namespace VexoLib
