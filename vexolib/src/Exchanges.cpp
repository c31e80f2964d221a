// Report exchanges and the three device commands.
// WINDOWED-HOST WORK: built with the windowed hosts.
#include "DeviceOps.h"

namespace VexoLib {

std::int32_t VexoDevice::WriteRequest(bool /*blocking*/) { return d_->RunMode != 0 ? 1 : -1; }
std::int32_t VexoDevice::ReadRequest(bool /*blocking*/) { return d_->RunMode != 0 ? 1 : -1; }
bool VexoDevice::Ping() { return false; }
bool VexoDevice::UpdateTilo() { return false; }
bool VexoDevice::TiloBye() { return false; }

void AbandonExchanges(State& /*d*/) {}

}  // namespace VexoLib
