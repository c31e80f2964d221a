// Builds Intel HEX record text for the loader tests, with correct checksums unless told not to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hextest {

enum class Case { kUpper, kLower };

// Writes count, address with the high byte first, type, data and checksum, two digits a byte. The
// checksum is the two's complement of the sum of the bytes before it: {1} at 0x4000 sums to 0x42
// and gives ":0140000001BE". A checksumError of 1 turns BE into BF.
inline std::string Record(std::uint8_t type, std::uint16_t address,
                          const std::vector<std::uint8_t>& data, Case letters = Case::kUpper,
                          int checksumError = 0) {
  const char* digits = letters == Case::kUpper ? "0123456789ABCDEF" : "0123456789abcdef";
  // The count is a single byte, so data should hold at most 255 bytes; 256 would be written as 00.
  std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(data.size()),
                                  static_cast<std::uint8_t>(address >> 8),
                                  static_cast<std::uint8_t>(address & 0xFF), type};
  bytes.insert(bytes.end(), data.begin(), data.end());
  unsigned sum = 0;
  for (std::uint8_t b : bytes) sum += b;
  // Unsigned arithmetic lets a negative checksumError wrap, and the mask keeps the low byte.
  bytes.push_back(
      static_cast<std::uint8_t>((0u - sum + static_cast<unsigned>(checksumError)) & 0xFF));
  std::string line = ":";
  for (std::uint8_t b : bytes) {
    line += digits[b >> 4];
    line += digits[b & 0xF];
  }
  return line;
}

inline std::string Data(std::uint16_t address, const std::vector<std::uint8_t>& data,
                        Case letters = Case::kUpper) {
  return Record(0x00, address, data, letters);
}

// For example, 0x0002 gives ":020000040002F8".
inline std::string Upper(std::uint16_t upper) {
  return Record(0x04, 0, {static_cast<std::uint8_t>(upper >> 8), static_cast<std::uint8_t>(upper)});
}

inline const std::string kEndOfFile = ":00000001FF";

// n bytes counting up from `first`, so that misplaced bytes show.
inline std::vector<std::uint8_t> Bytes(std::size_t n, std::uint8_t first = 0x10) {
  // Values wrap from 0xFF to 0x00.
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(first + i);
  return v;
}

}  // namespace hextest
