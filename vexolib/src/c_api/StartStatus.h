// A start code of the device object (WriteRequest, ReadRequest, TiloProgram) as a C host's
// status: the refusals the same for every kind; what "not completed" means differs by caller.
#pragma once

#include <cstdint>

#include "../Codes.h"
#include "vexolib/vexolib.h"

namespace VexoLib::capi {

inline vexo_status StartStatus(std::int32_t code, vexo_status notCompleted) {
  switch (code) {
    case codes::kStarted:
      return VEXO_OK;
    case codes::kNotInApplicationMode:
      return VEXO_E_NOT_APPLICATION_MODE;
    case codes::kStillRunning:
      return VEXO_E_BUSY;
    case codes::kNotCompleted:
      return notCompleted;
    default:
      return VEXO_E_INTERNAL;
  }
}

}  // namespace VexoLib::capi
