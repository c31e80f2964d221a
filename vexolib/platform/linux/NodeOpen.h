// Opening a hidraw node, for OpenHid and for a claim alike, with errno said once in the seam's
// words.
#pragma once

#include <string>

#include "../Platform.h"
#include "UniqueFd.h"

namespace VexoLib::platform::linux_backend {

HidOpenError OpenErrorFromErrno(int error);

struct OpenedNode {
  UniqueFd fd;  // valid exactly when error is None
  HidOpenError error = HidOpenError::Failed;
};

// `mode` is O_RDONLY or O_WRONLY. Never creates anything, never blocks, and never makes the
// node the process's controlling terminal. An empty path is not found.
OpenedNode OpenNode(const std::string& path, int mode);

}  // namespace VexoLib::platform::linux_backend
