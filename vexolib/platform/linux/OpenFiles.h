// Turns an open descriptor into a file handle. CreateFileW opens device nodes through it; the
// backend's tests hand it one end of a socket pair as a stand-in for a device node.
#pragma once

#include "../Platform.h"
#include "UniqueFd.h"

namespace VexoLib::platform::linux_backend {

// `fd` must be non-blocking. Sets the last error; InvalidHandle() on failure.
HANDLE AddFileHandle(UniqueFd fd, DWORD desiredAccess, DWORD flagsAndAttributes);

}  // namespace VexoLib::platform::linux_backend
