// The registration of a window for the arrival and removal of HID device interfaces.
#pragma once

#include "SystemCalls.h"

namespace VexoLib::platform::win32 {

// The filter record: a device-interface filter of its own size for the HID interface class,
// the name not filled.
DEV_BROADCAST_DEVICEINTERFACE_W HidInterfaceFilter();

// Registers `window` through RegisterDeviceNotificationW. The notification handle is not kept:
// the registration lasts as long as the window. False when the system refused it.
bool SubscribeWindow(RegisterDeviceNotificationWFn registerDeviceNotification, HWND window);

}  // namespace VexoLib::platform::win32
