// One HID report as it crosses the wire: byte 0 is the report ID (always 0), bytes 1 to 64
// the message.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace VexoLib::emulator {

inline constexpr std::size_t kReportSize = 65;
using Report = std::array<std::uint8_t, kReportSize>;

// An answer a test gives as bytes of any length, ID byte first, as the platform delivers it:
// always one whole report, so bytes past the 65th are cut and missing ones go out as 0.
inline Report ReportOf(const std::vector<std::uint8_t>& bytes) {
  Report report{};
  std::copy_n(bytes.begin(), std::min(bytes.size(), report.size()), report.begin());
  return report;
}

}  // namespace VexoLib::emulator
