// An open hidraw node as a HidDevice: one descriptor, its transfers waiting in poll() beside an
// eventfd that Cancel makes readable. Anything that reads and writes whole reports the way
// hidraw does (a FUSE node, a socket pair in the tests) serves as well.
#pragma once

#include <memory>

#include "../Platform.h"
#include "UniqueFd.h"

namespace VexoLib::platform::linux_backend {

// `fd` must be non-blocking.
std::unique_ptr<HidDevice> MakeHidDevice(UniqueFd fd);

}  // namespace VexoLib::platform::linux_backend
