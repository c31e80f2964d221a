// Loading Intel HEX text into the memory image, given line by line or as a stream.
#include <iostream>

#include "DeviceOps.h"
#include "HexLoader.h"

namespace VexoLib {

bool VexoDevice::OpenTiloHEXFile(std::span<const std::string> code) {
  State& d = *d_;
  // Before Init or after Final there is no image to load into.
  if (!d.tiloMemoryRegion || !d.pTiloData) return false;
  return LoadIntelHex(code, *d.tiloMemoryRegion, {d.pTiloData.get(), d.ImageSize()}, std::cout);
}

bool VexoDevice::OpenTiloHEXFile(std::istream& text) {
  State& d = *d_;
  if (!d.tiloMemoryRegion || !d.pTiloData) return false;
  return LoadIntelHex(text, *d.tiloMemoryRegion, {d.pTiloData.get(), d.ImageSize()}, std::cout);
}

}  // namespace VexoLib
