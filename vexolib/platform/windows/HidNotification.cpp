/*
 * Zero-fills a filter record, sets its size, type and HID class, then hands it with the window to
 * the given registration function; a null handle in return becomes false.
 */
#include "HidNotification.h"

namespace VexoLib::platform::win32 {

DEV_BROADCAST_DEVICEINTERFACE_W HidInterfaceFilter() {
  DEV_BROADCAST_DEVICEINTERFACE_W filter{};
  filter.dbcc_size = sizeof filter;
  filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  filter.dbcc_reserved = 0;
  filter.dbcc_classguid = kHidInterfaceClass;
  return filter;
}

bool SubscribeWindow(RegisterDeviceNotificationWFn registerDeviceNotification, HWND window) {
  DEV_BROADCAST_DEVICEINTERFACE_W filter = HidInterfaceFilter();
  return registerDeviceNotification(window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE) != nullptr;
}

}  // namespace VexoLib::platform::win32
