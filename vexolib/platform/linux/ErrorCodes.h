// errno values translated into the last-error codes the library tests and reports.
#pragma once

#include "../Platform.h"

namespace VexoLib::platform::linux_backend {

DWORD ErrorFromErrno(int error);

}  // namespace VexoLib::platform::linux_backend
