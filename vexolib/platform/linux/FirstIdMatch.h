// Whether an interface's first hardware ID can contain a text, told from its vendor and product
// alone: the ID is HID\VID_v&PID_p, followed on USB by &REV_ and the device's revision and, on
// a device of several interfaces, &MI_ and the interface number. Those last two are read from
// the USB device above the HID device; an interface that cannot match is spared the reads.
#pragma once

#include <string_view>

namespace VexoLib::platform::linux_backend {

// `base` is HID\VID_v&PID_p as the first ID starts, `wanted` the text looked for; both are
// compared without regard to case (ASCII). False only when no revision or interface number
// could make the first ID contain `wanted`.
bool FirstIdCanContain(std::string_view base, std::string_view wanted);

// Whether the whole first ID contains `wanted`, without regard to case (ASCII).
bool FirstIdContains(std::string_view firstId, std::string_view wanted);

}  // namespace VexoLib::platform::linux_backend
