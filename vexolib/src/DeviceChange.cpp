// Device arrival and removal: the registration of the parent window and the re-examination
// of the device on a device-change message.
#include <exception>

#include "DeviceOps.h"

namespace VexoLib {

namespace {
enum : std::int32_t { kNoError = 0, kUnusable = 6 };

void MarkUnusable(State& d) {
  d.AttachedState = 0;
  d.AttachedButBroken = 1;
}

// It does not tell arrival from removal: it decides by what it finds.
void Reexamine(State& d) {
  d.DevLastErr = kNoError;
  if (CheckIfPresentAndGetUSBDevicePath(d) == 0) {
    d.AttachedState = 0;
    d.AttachedButBroken = 0;
    DeviceRemoved(d);
    return;
  }
  if (d.AttachedState != 0 && d.AttachedButBroken != 1) return;  // still attached
  if (!TestOpen(d.DetailedInterfaceDataStructure.get())) {
    // Unlike Init, a device that cannot be opened here counts as removed.
    MarkUnusable(d);
    DeviceRemoved(d);
    d.DevLastErr = kUnusable;
    return;
  }
  if (!GetTargetInfo(d) || d.RunMode != 0) {
    MarkUnusable(d);
    d.DevLastErr = kUnusable;  // replaces the code the query set
    return;
  }
  DeviceAttached(d);
  d.AttachedState = 1;
  d.AttachedButBroken = 0;
}

}  // namespace

void RegisterForDeviceNotifications(State& d) {
  platform::DEV_BROADCAST_DEVICEINTERFACE_W filter{};
  filter.dbcc_size = sizeof filter;
  filter.dbcc_devicetype = platform::DBT_DEVTYP_DEVICEINTERFACE;
  filter.dbcc_reserved = 0;
  filter.dbcc_classguid = InterfaceClassGuid;
  try {
    // The handle is not kept: the registration lasts as long as the window. A registration
    // that fails (a null window, as the console passes) returns null and is ignored.
    platform::RegisterDeviceNotificationUM(d.container_control, &filter,
                                           platform::DEVICE_NOTIFY_WINDOW_HANDLE);
  } catch (const platform::BindingError&) {  // NOLINT(bugprone-empty-catch)
    // A system without the registration call is a failed registration too. Any other error
    // (an exhausted heap) reaches Init's caller, as the library's errors do.
  }
}

void VexoDevice::DeviceChange() {
  try {
    Reexamine(*d_);
  } catch (const std::exception& e) {
    // The attachment fields keep what they had reached.
    ShowErrorMessage(e.what());
  } catch (...) {
    ShowErrorMessage("Unknown error while examining the device.");
  }
}

}  // namespace VexoLib
