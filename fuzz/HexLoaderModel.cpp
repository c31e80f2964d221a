/*
 * Decodes Intel HEX lines in order and writes their data bytes into the caller's image. Each line
 * is trimmed, split into fields through ByteAt and checked against its checksum before its type is
 * acted on. An upper address set by one record holds for the data records after it, so line order
 * matters. Writes happen in place, so bytes stored before a failing line remain.
 */
#include "HexLoaderModel.h"

#include <optional>

namespace VexoFuzz {
namespace {

bool IsWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string Trim(const std::string& line) {
  std::size_t begin = 0;
  std::size_t end = line.size();
  while (begin < end && IsWhiteSpace(line[begin])) ++begin;
  while (end > begin && IsWhiteSpace(line[end - 1])) --end;
  return line.substr(begin, end - begin);
}

std::optional<unsigned> DigitValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  return std::nullopt;
}

// The two-digit number at `at`; the caller has checked that both characters exist.
std::optional<unsigned> ByteAt(const std::string& body, std::size_t at) {
  const auto high = DigitValue(body[at]);
  const auto low = DigitValue(body[at + 1]);
  if (!high || !low) return std::nullopt;
  return *high * 16 + *low;
}

// Failure without a message: no leading colon, or a wrong checksum.
constexpr ModelResult kBadLine{false, false};
constexpr ModelResult kParseError{false, true};

}  // namespace

ModelResult ModelLoad(const std::vector<std::string>& lines, std::uint32_t start,
                      std::uint32_t size, std::vector<std::uint8_t>& image) {
  // Two bytes per unit address. The 64-bit type keeps doubling from wrapping: start 0x7FFFFFF8
  // with size 0x10 ends at 0x100000010.
  const std::uint64_t regionFirst = std::uint64_t{start} * 2;
  const std::uint64_t regionEnd = (std::uint64_t{start} + size) * 2;
  const std::uint64_t imageSize = std::uint64_t{size} * 2;
  std::uint32_t upper = 0;

  for (const std::string& line : lines) {
    const std::string record = Trim(line);
    if (record.empty()) continue;
    if (record[0] != ':') return kBadLine;
    const std::string body = record.substr(1);

    // Byte count, then the length it asks for: address, type, data, checksum.
    if (body.size() < 2) return kParseError;
    const auto count = ByteAt(body, 0);
    if (!count) return kParseError;
    // Characters beyond the checksum are accepted and ignored.
    if (body.size() < 8 + 2 * std::size_t{*count} + 2) return kParseError;
    const auto addressHigh = ByteAt(body, 2);
    const auto addressLow = ByteAt(body, 4);
    const auto type = ByteAt(body, 6);
    if (!addressHigh || !addressLow || !type) return kParseError;
    std::vector<std::uint8_t> data;
    for (unsigned k = 0; k < *count; ++k) {
      const auto value = ByteAt(body, 8 + 2 * std::size_t{k});
      if (!value) return kParseError;
      data.push_back(static_cast<std::uint8_t>(*value));
    }
    const auto checksum = ByteAt(body, 8 + 2 * std::size_t{*count});
    if (!checksum) return kParseError;

    unsigned sum = *count + *addressHigh + *addressLow + *type;
    for (std::uint8_t b : data) sum += b;
    // The outer remainder turns 256 into 0 when the sum is a multiple of 256. For :00000001FF the
    // sum is 1, giving 255, or FF.
    if ((256 - sum % 256) % 256 != *checksum) return kBadLine;

    if (*type == 0x00) {
      // 32-bit arithmetic: the upper value wraps when shifted.
      const auto address = static_cast<std::uint32_t>(std::uint64_t{upper} * 0x10000 +
                                                      std::uint64_t{*addressHigh} * 256 +
                                                      *addressLow);
      // The start address alone decides: a record beginning below the region is skipped whole,
      // even if its tail would reach inside.
      if (address < regionFirst || address >= regionEnd) continue;
      for (std::size_t k = 0; k < data.size(); ++k) {
        const std::uint64_t position = address - regionFirst + k;
        // A record that runs past the region's end keeps its leading bytes.
        if (position >= imageSize) break;
        image[static_cast<std::size_t>(position)] = data[k];
      }
    } else if (*type == 0x01) {
      // Later lines are not examined, even malformed ones.
      return {};
    } else if (*type == 0x04) {
      // The whole data field as one number, which must fit in 32 bits.
      if (data.empty()) return kParseError;
      std::uint64_t value = 0;
      for (std::size_t at = 8; at < 8 + 2 * data.size(); ++at) {
        // ByteAt has already accepted these digits, so the optional holds a value.
        value = value * 16 + *DigitValue(body[at]);
        if (value > 0xFFFFFFFFULL) return kParseError;
      }
      upper = static_cast<std::uint32_t>(value);
    }
  }
  return {};
}

}  // namespace VexoFuzz
