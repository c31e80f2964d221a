// The product's tables of system functions (SystemCalls.h).
#pragma once

#include "SystemCalls.h"

namespace VexoLib::platform::win32 {

// kernel32, which every process has loaded.
const Kernel32Calls& Kernel32();
// setupapi.dll, loaded from the system folder and bound by name at the first call that needs
// it. Throws BindingError naming the DLL or the first function that cannot be bound; the next
// call tries again.
const SetupApiCalls& SetupApi();
// hid.dll, bound the same way.
const HidCalls& Hid();
// RegisterDeviceNotificationW of user32.dll, bound the same way.
RegisterDeviceNotificationWFn RegisterDeviceNotification();

}  // namespace VexoLib::platform::win32
