// The region record and the memory image of the Tilo unit's program memory.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>

namespace VexoLib {

// Image bytes per unit address of the Tilo unit, and image bytes per programming packet.
inline constexpr std::uint8_t tiloBytesPerAddress = 2;
inline constexpr std::uint8_t tiloBytesPerPacket = 52;

// The packed 9-byte region record: type, start unit address, size in unit addresses. The two
// 32-bit fields are unaligned, so they are reached through memcpy, never through a cast.
// NOLINTNEXTLINE(bugprone-reserved-identifier,readability-identifier-naming): the record's name
struct _MEMORY_REGION {
  std::array<std::uint8_t, 9> bytes{};

  static _MEMORY_REGION Make(std::uint8_t type, std::uint32_t start, std::uint32_t size) {
    _MEMORY_REGION r;
    r.bytes[0] = type;
    std::memcpy(&r.bytes[1], &start, sizeof start);
    std::memcpy(&r.bytes[5], &size, sizeof size);
    return r;
  }
  [[nodiscard]] std::uint8_t type() const { return bytes[0]; }
  [[nodiscard]] std::uint32_t start() const { return Field(1); }
  [[nodiscard]] std::uint32_t size() const { return Field(5); }

 private:
  [[nodiscard]] std::uint32_t Field(std::size_t at) const {
    std::uint32_t v = 0;
    std::memcpy(&v, &bytes[at], sizeof v);
    return v;
  }
};
static_assert(sizeof(_MEMORY_REGION) == 9);

// The region Init creates: unit addresses 0x2000 to 0x13FFF.
inline constexpr std::uint8_t kTiloRegionType = 1;
inline constexpr std::uint32_t kTiloRegionStart = 0x2000;
inline constexpr std::uint32_t kTiloRegionSize = 0x12000;
inline constexpr std::uint8_t kBlankByte = 0xFF;

// The region record and the memory image travel together: a programming run that is still
// reading them keeps both alive after Final has dropped the device object's reference.
struct TiloMemory {
  _MEMORY_REGION region;
  std::unique_ptr<std::uint8_t[]> image;  // region.size() * tiloBytesPerAddress bytes
  std::size_t imageSize = 0;

  // Null when the image cannot be allocated.
  static std::shared_ptr<TiloMemory> Create(const _MEMORY_REGION& region);
  [[nodiscard]] std::span<std::uint8_t> Image() { return {image.get(), imageSize}; }
  [[nodiscard]] std::span<const std::uint8_t> Image() const { return {image.get(), imageSize}; }
};

}  // namespace VexoLib
