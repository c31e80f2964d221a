// The bootloader programming run.
// UPDATE WORK: built with the end-to-end update.
#include "DeviceOps.h"

namespace VexoLib {

std::int32_t VexoDevice::TiloProgram(bool /*blocking*/) {
  if (d_->RunMode != 0) return 1;
  return -1;
}

void AbandonProgramming(State& /*d*/) {}

}  // namespace VexoLib
