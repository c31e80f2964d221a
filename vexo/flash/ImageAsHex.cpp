/*
 * Walks the image once and turns each run of non-blank bytes into data records, with a segment
 * record in front whenever the upper address half changes. Record builds one text line, and Byte
 * writes its digits while adding to the checksum. An empty or fully blank image gives just the end
 * record.
 */
#include "ImageAsHex.h"

#include <cstddef>

namespace Vexo {

namespace {

constexpr std::uint32_t kRegionFirstByte = 0x4000;
constexpr std::size_t kRecordBytes = 32;
constexpr std::uint8_t kBlank = 0xFF;

void Byte(std::string& out, unsigned value, unsigned& sum) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out += kDigits[(value >> 4) & 0xF];
  out += kDigits[value & 0xF];
  sum += value & 0xFF;
}

void Record(std::string& out, std::uint8_t type, std::uint16_t address,
            std::span<const std::uint8_t> data) {
  unsigned sum = 0;
  out += ':';
  Byte(out, static_cast<unsigned>(data.size()), sum);
  Byte(out, address >> 8, sum);
  Byte(out, address & 0xFF, sum);
  Byte(out, type, sum);
  for (const std::uint8_t b : data) Byte(out, b, sum);
  unsigned ignored = 0;
  // Two's complement of the sum: the end record sums to 0x01, so its checksum is 0xFF. The outer
  // mask turns 0x100 into 0 when the low byte is zero.
  Byte(out, (0x100 - (sum & 0xFF)) & 0xFF, ignored);
  out += '\n';
}

}  // namespace

std::string ImageAsHex(std::span<const std::uint8_t> image) {
  std::string text;
  std::uint32_t upper = 0xFFFFFFFF;  // none written yet
  std::size_t i = 0;
  while (i < image.size()) {
    if (image[i] == kBlank) {
      ++i;
      continue;
    }
    const std::uint32_t address = kRegionFirstByte + static_cast<std::uint32_t>(i);
    // A record stays inside one 64 KiB segment and holds no blank byte.
    std::size_t n = 0;
    // At least one byte is taken, as image[i] is not blank, so the outer loop advances.
    while (n < kRecordBytes && i + n < image.size() && image[i + n] != kBlank &&
           ((address + n) >> 16) == (address >> 16)) {
      ++n;
    }
    if ((address >> 16) != upper) {
      upper = address >> 16;
      const std::uint8_t segment[2] = {static_cast<std::uint8_t>(upper >> 8),
                                       static_cast<std::uint8_t>(upper & 0xFF)};
      Record(text, 0x04, 0, segment);
    }
    Record(text, 0x00, static_cast<std::uint16_t>(address & 0xFFFF), image.subspan(i, n));
    i += n;
  }
  Record(text, 0x01, 0, {});
  return text;
}

}  // namespace Vexo
