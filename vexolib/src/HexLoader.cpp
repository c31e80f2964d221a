#include "HexLoader.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace VexoLib {
namespace {

// Digit values; anything that is not a hexadecimal digit maps to a value with high bits set,
// so one OR over a whole record tells whether every digit was valid.
constexpr std::uint8_t kNotHex = 0xF0;
constexpr std::array<std::uint8_t, 256> MakeDigitTable() {
  std::array<std::uint8_t, 256> table{};
  table.fill(kNotHex);
  for (std::size_t c = 0; c < 10; ++c) table['0' + c] = static_cast<std::uint8_t>(c);
  for (std::size_t c = 0; c < 6; ++c) {
    table['a' + c] = static_cast<std::uint8_t>(10 + c);
    table['A' + c] = static_cast<std::uint8_t>(10 + c);
  }
  return table;
}
constexpr std::array<std::uint8_t, 256> kDigit = MakeDigitTable();

constexpr std::uint8_t Digit(char c) { return kDigit[static_cast<unsigned char>(c)]; }

// Byte values of all two-character pairs, kNotHexPair for a pair that is not two digits: one
// lookup per byte of the record instead of two lookups and a shift.
constexpr std::uint16_t kNotHexPair = 0x100;
using PairTable = std::array<std::uint16_t, 0x10000>;
const PairTable& Pairs() {
  static const PairTable table = [] {
    PairTable t{};
    for (std::size_t i = 0; i < t.size(); ++i) {
      const std::uint8_t hi = kDigit[i >> 8];
      const std::uint8_t lo = kDigit[i & 0xFF];
      t[i] = ((hi | lo) & kNotHex) != 0 ? kNotHexPair : static_cast<std::uint16_t>(hi << 4 | lo);
    }
    return t;
  }();
  return table;
}

constexpr bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view s) {
  std::size_t begin = 0;
  std::size_t end = s.size();
  while (begin < end && IsSpace(s[begin])) ++begin;
  while (end > begin && IsSpace(s[end - 1])) --end;
  return s.substr(begin, end - begin);
}

// Fixed positions after the colon: count, address, type, then the data field and checksum.
constexpr std::size_t kCountAt = 0;
constexpr std::size_t kAddressAt = 2;
constexpr std::size_t kTypeAt = 6;
constexpr std::size_t kDataAt = 8;

enum RecordType : std::uint8_t { kData = 0x00, kEndOfFile = 0x01, kExtendedLinearAddress = 0x04 };

struct Record {
  unsigned sum = 0;  // of count, address bytes, type and data: what the checksum completes
  std::uint8_t count = 0;
  std::uint16_t address = 0;
  std::uint8_t type = 0;
  std::uint8_t checksum = 0;
  std::string_view dataDigits;
  std::array<std::uint8_t, 255> data{};
};

// Shows a field of the line in an error message; bytes that would disturb the console are
// written as \xNN.
void WriteField(std::ostream& out, std::string_view field) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out << '"';
  for (char c : field) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F && c != '"' && c != '\\') {
      out << c;
    } else {
      out << "\\x" << kHex[u >> 4] << kHex[u & 0xF];
    }
  }
  out << '"';
}

class LineParser {
 public:
  LineParser(std::size_t lineNumber, std::ostream& errors) : line_(lineNumber), errors_(errors) {}

  // Reads the fields of `body` (the record after its colon) into `r`. On a parse error writes
  // one line to the error stream and returns false.
  bool Parse(std::string_view body, Record& r) {
    if (body.size() < kAddressAt) return TooShort(body.size(), kAddressAt);
    if (!Byte(body, kCountAt, r.count)) return false;
    const std::size_t needed = kDataAt + 2 * std::size_t{r.count} + 2;
    if (body.size() < needed) return TooShort(body.size(), needed);

    // Fast path: decode everything, and only look at which field was bad when one was.
    const PairTable& pairs = Pairs();
    const auto* p = reinterpret_cast<const unsigned char*>(body.data());
    unsigned bad = 0;
    unsigned sum = r.count;
    auto pair = [&](std::size_t at) {
      const unsigned v = pairs[std::size_t{p[at]} << 8 | p[at + 1]];
      bad |= v;
      return v;
    };
    const unsigned addressHigh = pair(kAddressAt);
    const unsigned addressLow = pair(kAddressAt + 2);
    const unsigned type = pair(kTypeAt);
    sum += addressHigh + addressLow + type;
    for (std::size_t k = 0; k < r.count; ++k) {
      const unsigned v = pair(kDataAt + 2 * k);
      sum += v;
      r.data[k] = static_cast<std::uint8_t>(v);
    }
    const unsigned checksum = pair(kDataAt + 2 * std::size_t{r.count});
    if ((bad & kNotHexPair) != 0) return ReportBadField(body, r.count);

    r.sum = sum;
    r.type = static_cast<std::uint8_t>(type);
    r.checksum = static_cast<std::uint8_t>(checksum);
    r.address = static_cast<std::uint16_t>(addressHigh << 8 | addressLow);
    r.dataDigits = body.substr(kDataAt, 2 * std::size_t{r.count});
    return true;
  }

  // The data field of an extended-linear-address record, read whole as one number.
  bool Number32(std::string_view digits, std::uint32_t& value) {
    if (digits.empty()) {
      Error() << "extended address record without a data field\n";
      return false;
    }
    std::uint32_t v = 0;
    for (char c : digits) {
      if (v > 0x0FFFFFFFu) {
        Error() << "extended address ";
        WriteField(errors_, digits);
        errors_ << " does not fit in 32 bits\n";
        return false;
      }
      v = (v << 4) | Digit(c);  // digits were checked by Parse
    }
    value = v;
    return true;
  }

 private:
  // Lines are counted from 1, as an editor shows them: line 1 is element 0.
  std::ostream& Error() { return errors_ << "Intel HEX line " << line_ << ": "; }

  bool TooShort(std::size_t have, std::size_t needed) {
    Error() << "record too short: " << needed << " characters after the colon needed, " << have
            << " present\n";
    return false;
  }

  bool Byte(std::string_view body, std::size_t at, std::uint8_t& value) {
    const std::uint8_t hi = Digit(body[at]);
    const std::uint8_t lo = Digit(body[at + 1]);
    if (((hi | lo) & kNotHex) != 0) {
      Error();
      WriteField(errors_, body.substr(at, 2));
      errors_ << " is not a hexadecimal number\n";
      return false;
    }
    value = static_cast<std::uint8_t>((hi << 4) | lo);
    return true;
  }

  // Names the first field, in record order, that holds a character other than a digit.
  bool ReportBadField(std::string_view body, std::uint8_t count) {
    const std::size_t end = kDataAt + 2 * std::size_t{count} + 2;
    std::size_t at = kAddressAt;
    while (at < end && Digit(body[at]) != kNotHex) ++at;
    std::size_t fieldAt = at - at % 2;
    std::size_t fieldSize = 2;
    if (at < kTypeAt) {
      fieldAt = kAddressAt;
      fieldSize = 4;
    }
    Error();
    WriteField(errors_, body.substr(fieldAt, fieldSize));
    errors_ << " is not a hexadecimal number\n";
    return false;
  }

  std::size_t line_;
  std::ostream& errors_;
};

// The checksum is the two's complement of the byte sum, in its low 8 bits.
bool ChecksumMatches(const Record& r) { return ((0u - r.sum) & 0xFFu) == r.checksum; }

}  // namespace

bool LoadIntelHex(std::span<const std::string> code, const _MEMORY_REGION& region,
                  std::span<std::uint8_t> image, std::ostream& parseErrors) {
  // Region bounds in byte addresses, in 64 bits so that no region value can overflow them.
  const std::uint64_t regionBegin = std::uint64_t{region.start()} * tiloBytesPerAddress;
  const std::uint64_t regionEnd =
      (std::uint64_t{region.start()} + region.size()) * tiloBytesPerAddress;
  // Never write past the image the caller gave, whatever the region record says.
  const std::uint64_t imageEnd = std::min<std::uint64_t>(regionEnd - regionBegin, image.size());

  std::uint32_t upper = 0;
  Record r;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const std::string_view line = Trim(code[i]);
    if (line.empty()) continue;
    if (line.front() != ':') return false;

    LineParser parser(i + 1, parseErrors);
    if (!parser.Parse(line.substr(1), r)) return false;
    if (!ChecksumMatches(r)) return false;

    switch (r.type) {
      case kData: {
        // The upper value may be any 32-bit number; only its low 16 bits survive the shift.
        const std::uint32_t a = upper * 0x10000u + r.address;
        if (a < regionBegin || a >= regionEnd) break;  // tested on the first byte only
        const std::uint64_t offset = a - regionBegin;
        if (offset >= imageEnd) break;
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(r.count, imageEnd - offset));
        std::memcpy(image.data() + offset, r.data.data(), n);
        break;
      }
      case kEndOfFile:
        return true;
      case kExtendedLinearAddress:
        if (!parser.Number32(r.dataDigits, upper)) return false;
        break;
      default:
        break;  // checksum tested, nothing else to do
    }
  }
  return true;
}

}  // namespace VexoLib
