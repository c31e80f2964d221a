/*
 * Allocates the memory image for one region and fills it with the blank byte, so that addresses
 * nobody writes read as 0xFF.
 */
#include "MemoryRegion.h"

#include <algorithm>
#include <new>

namespace VexoLib {

std::shared_ptr<TiloMemory> TiloMemory::Create(const _MEMORY_REGION& region) {
  auto memory = std::shared_ptr<TiloMemory>(new (std::nothrow) TiloMemory);
  if (!memory) return nullptr;
  memory->region = region;
  // 0x12000 addresses at 2 bytes each give 147456 bytes.
  memory->imageSize = std::size_t{region.size()} * tiloBytesPerAddress;
  memory->image.reset(new (std::nothrow) std::uint8_t[memory->imageSize]);
  if (!memory->image) return nullptr;
  std::fill_n(memory->image.get(), memory->imageSize, kBlankByte);
  return memory;
}

}  // namespace VexoLib
