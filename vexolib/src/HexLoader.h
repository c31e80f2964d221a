// Reads Intel HEX records into the memory image of a region.
#pragma once

#include <ostream>
#include <span>
#include <string>

#include "MemoryRegion.h"

namespace VexoLib {

// Loads `code` (one record per element) into `image`, which mirrors `region`. Returns false at
// the first bad line; what earlier lines stored stays. A parse error also writes one line with
// the error's text to `parseErrors` (standard output in the library).
bool LoadIntelHex(std::span<const std::string> code, const _MEMORY_REGION& region,
                  std::span<std::uint8_t> image, std::ostream& parseErrors);

}  // namespace VexoLib
