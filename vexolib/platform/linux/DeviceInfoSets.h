// Device information sets: each is a snapshot of the HID interfaces taken when it was created.
// The SetupDi calls take one from sysfs; the backend's tests hand in a snapshot of a small tree.
#pragma once

#include <vector>

#include "../Platform.h"
#include "HidrawEnumerator.h"

namespace VexoLib::platform::linux_backend {

HDEVINFO AddDeviceInfoSet(std::vector<HidInterface> snapshot);

}  // namespace VexoLib::platform::linux_backend
