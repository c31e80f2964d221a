#include "TiloUnit.h"

namespace VexoLib::emulator {

TiloUnit::TiloUnit() = default;

std::vector<Report> TiloUnit::Handle(const Report& written) {
  // Until the bootloader is modelled, the unit echoes the frame it was sent.
  return {written};
}

}  // namespace VexoLib::emulator
