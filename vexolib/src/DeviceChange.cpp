// Device arrival and removal: the registration of the parent window and the re-examination
// of the device on a device-change message.
#include <exception>

#include "DeviceOps.h"

namespace VexoLib {

void RegisterForDeviceNotifications(State& d) {
  platform::DEV_BROADCAST_DEVICEINTERFACE_W filter{};
  filter.dbcc_size = sizeof filter;
  filter.dbcc_devicetype = platform::DBT_DEVTYP_DEVICEINTERFACE;
  filter.dbcc_reserved = 0;
  filter.dbcc_classguid = InterfaceClassGuid;
  try {
    // The handle is not kept: the registration lasts as long as the window.
    platform::RegisterDeviceNotificationUM(d.container_control, &filter,
                                           platform::DEVICE_NOTIFY_WINDOW_HANDLE);
  } catch (...) {  // NOLINT(bugprone-empty-catch): a failed registration is ignored
  }
}

void VexoDevice::DeviceChange() {
  // WINDOWED-HOST WORK: the re-examination is built with the windowed hosts.
}

}  // namespace VexoLib
