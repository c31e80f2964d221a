#include "DetailRecord.h"

#include <cstring>
#include <new>

#include "../platform/Platform.h"

namespace VexoLib {

std::shared_ptr<DetailRecord> DetailRecord::Allocate(std::size_t size) {
  // Zero-filled, so a record that the platform did not fill reads as an empty path.
  auto* block = static_cast<std::uint8_t*>(std::calloc(size == 0 ? 1 : size, 1));
  if (block == nullptr) return nullptr;
  auto record = std::shared_ptr<DetailRecord>(new (std::nothrow) DetailRecord);
  if (!record) {
    std::free(block);
    return nullptr;
  }
  record->bytes_.reset(block);
  record->size_ = size;
  return record;
}

std::u16string DetailRecord::DevicePath() const {
  std::u16string path;
  for (std::size_t at = platform::kDetailPathOffset; at + 1 < size_; at += 2) {
    char16_t unit = 0;
    std::memcpy(&unit, bytes_.get() + at, sizeof unit);
    if (unit == u'\0') break;
    path.push_back(unit);
  }
  return path;
}

}  // namespace VexoLib
