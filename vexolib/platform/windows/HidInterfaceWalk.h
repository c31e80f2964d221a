// The HID interfaces present, as SetupAPI lists them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "../Platform.h"
#include "SystemCalls.h"

namespace VexoLib::platform::win32 {

// At most this many interfaces are looked at: a set that never ends its list (a broken driver
// stack) cannot keep the caller for ever.
inline constexpr std::uint32_t kPassLimit = 10'000'000;

// Walks the present HID device interfaces by index: each interface with the device of the same
// index, its hardware IDs (the REG_MULTI_SZ property split into strings) and its device path
// (the detail record's string from byte 4). Nothing is read beyond the buffers the walk
// allocates, whatever sizes the system reports: an unreadable property gives no IDs, a detail
// record that is not filled an empty path. The list ends at the first index that fails, at
// `passLimit` interfaces, or where the heap runs out; the set is destroyed on every way out.
std::vector<HidInterface> WalkHidInterfaces(const SetupApiCalls& api,
                                            std::uint32_t passLimit = kPassLimit);

// The interface at `path` (compared without regard to case, as Windows compares paths): its
// device's location (SPDRP_LOCATION_INFORMATION, "Port_#0002.Hub_#0001") from the same walk,
// and its serial string (HidD_GetSerialNumberString on a handle opened without access, which
// any program may open). Empty where the system cannot tell.
HidIdentity IdentifyHidInterface(const SetupApiCalls& api, const Kernel32Calls& kernel,
                                 const HidCalls& hid, const std::string& path,
                                 std::uint32_t passLimit = kPassLimit);

}  // namespace VexoLib::platform::win32
