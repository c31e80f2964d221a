// One HID report as it crosses the wire: byte 0 is the report ID (always 0), bytes 1 to 64
// the message.
#pragma once

#include <array>
#include <cstdint>

namespace VexoLib::emulator {

inline constexpr std::size_t kReportSize = 65;
using Report = std::array<std::uint8_t, kReportSize>;

}  // namespace VexoLib::emulator
