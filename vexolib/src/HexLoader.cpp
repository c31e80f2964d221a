#include "HexLoader.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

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

std::string_view Trim(std::string_view s) {
  std::size_t begin = 0;
  std::size_t end = s.size();
  while (begin < end && IsHexSpace(s[begin])) ++begin;
  while (end > begin && IsHexSpace(s[end - 1])) --end;
  return s.substr(begin, end - begin);
}

// Fixed positions after the colon: count, address, type, then the data field and checksum.
constexpr std::size_t kCountAt = 0;
constexpr std::size_t kAddressAt = 2;
constexpr std::size_t kTypeAt = 6;
constexpr std::size_t kDataAt = 8;

enum RecordType : std::uint8_t { kData = 0x00, kEndOfFile = 0x01, kExtendedLinearAddress = 0x04 };

using Record = HexLineLoader::Record;

// Shows a field of the line in an error message; bytes that would disturb the console are
// written as \xNN.
std::string Field(std::string_view field) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "\"";
  for (char c : field) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F && c != '"' && c != '\\') {
      out += c;
    } else {
      out += {'\\', 'x', kHex[u >> 4], kHex[u & 0xF]};
    }
  }
  out += '"';
  return out;
}

std::string TwoDigits(unsigned value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  return {kHex[(value >> 4) & 0xF], kHex[value & 0xF]};
}

// Reads the fields of a record; a parse error leaves its text in `error` and gives false.
class LineParser {
 public:
  explicit LineParser(std::string& error) : error_(error) {}

  // Reads the fields of `body` (the record after its colon) into `r`.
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
      error_ = "extended address record without a data field";
      return false;
    }
    std::uint32_t v = 0;
    for (char c : digits) {
      if (v > 0x0FFFFFFFu) {
        error_ = "extended address " + Field(digits) + " does not fit in 32 bits";
        return false;
      }
      v = (v << 4) | Digit(c);  // digits were checked by Parse
    }
    value = v;
    return true;
  }

 private:
  bool TooShort(std::size_t have, std::size_t needed) {
    error_ = "record too short: " + std::to_string(needed) + " characters after the colon needed, " +
             std::to_string(have) + " present";
    return false;
  }

  bool Byte(std::string_view body, std::size_t at, std::uint8_t& value) {
    const std::uint8_t hi = Digit(body[at]);
    const std::uint8_t lo = Digit(body[at + 1]);
    if (((hi | lo) & kNotHex) != 0) {
      error_ = Field(body.substr(at, 2)) + " is not a hexadecimal number";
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
    error_ = Field(body.substr(fieldAt, fieldSize)) + " is not a hexadecimal number";
    return false;
  }

  std::string& error_;
};

// The checksum is the two's complement of the byte sum, in its low 8 bits.
unsigned ExpectedChecksum(const Record& r) { return (0u - r.sum) & 0xFFu; }

}  // namespace

HexLineLoader::HexLineLoader(const _MEMORY_REGION& region, std::span<std::uint8_t> image)
    : regionBegin_(std::uint64_t{region.start()} * tiloBytesPerAddress),
      regionEnd_((std::uint64_t{region.start()} + region.size()) * tiloBytesPerAddress),
      // Never write past the image the caller gave, whatever the region record says.
      imageEnd_(std::min<std::uint64_t>(regionEnd_ - regionBegin_, image.size())),
      image_(image) {}

bool HexLineLoader::Fail(HexFault fault, std::size_t number) {
  ended_ = true;
  fault_ = fault;
  badLine_ = number;
  return false;
}

void HexLineLoader::Unreadable(std::size_t number) {
  if (ended_) return;
  message_ = "the text could not be read any further";
  Fail(HexFault::Unreadable, number);
}

void HexLineLoader::TooLong(std::size_t number, std::size_t limit) {
  if (ended_) return;
  message_ = "the line is longer than any Intel HEX record can be (more than " +
             std::to_string(limit) + " characters)";
  Fail(HexFault::TooLong, number);
}

bool HexLineLoader::Line(std::string_view line, std::size_t number) {
  return TrimmedLine(Trim(line), number);
}

bool HexLineLoader::TrimmedLine(std::string_view line, std::size_t number) {
  if (ended_) return false;
  if (line.empty()) return true;
  if (line.front() != ':') {
    message_ = "the line does not begin with ':'";
    return Fail(HexFault::NoColon, number);
  }

  Record& r = record_;
  // The parser writes its text straight into the message: nothing to make for a good line.
  LineParser parser(message_);
  if (!parser.Parse(line.substr(1), r)) return Fail(HexFault::Parse, number);
  if (ExpectedChecksum(r) != r.checksum) {
    message_ = "checksum " + TwoDigits(r.checksum) + " does not match the record's bytes, which need " +
               TwoDigits(ExpectedChecksum(r));
    return Fail(HexFault::Checksum, number);
  }

  switch (r.type) {
    case kData: {
      // The upper value may be any 32-bit number; only its low 16 bits survive the shift.
      const std::uint32_t a = upper_ * 0x10000u + r.address;
      if (r.count != 0) {
        const std::uint64_t last = std::uint64_t{a} + r.count;
        if (dataEnd_ == 0 || a < dataBegin_) dataBegin_ = a;
        dataEnd_ = std::max(dataEnd_, last);
      }
      // Tested on the first byte only.
      if (a < regionBegin_) {
        ++recordsBelow_;
        break;
      }
      if (a >= regionEnd_) {
        ++recordsAbove_;
        break;
      }
      const std::uint64_t offset = a - regionBegin_;
      if (offset >= imageEnd_) break;
      const std::size_t n =
          static_cast<std::size_t>(std::min<std::uint64_t>(r.count, imageEnd_ - offset));
      std::memcpy(image_.data() + offset, r.data.data(), n);
      if (!marks_.empty()) std::memset(marks_.data() + offset, 1, n);
      break;
    }
    case kEndOfFile:
      ended_ = true;
      endOfFileLine_ = number;
      return false;
    case kExtendedLinearAddress:
      if (!parser.Number32(r.dataDigits, upper_)) return Fail(HexFault::Parse, number);
      break;
    default:
      break;  // checksum tested, nothing else to do
  }
  return true;
}

namespace {

// The device form's one message: a parse error, numbered as an editor shows the line.
bool Finish(const HexLineLoader& loader, std::ostream& parseErrors) {
  if (loader.Fault() == HexFault::Parse) {
    parseErrors << "Intel HEX line " << loader.BadLine() << ": " << loader.Message() << '\n';
  }
  return !loader.Failed();
}

}  // namespace

bool LoadIntelHex(std::span<const std::string> code, const _MEMORY_REGION& region,
                  std::span<std::uint8_t> image, std::ostream& parseErrors) {
  HexLineLoader loader(region, image);
  // Line 1 is element 0.
  for (std::size_t i = 0; i < code.size(); ++i) {
    if (!loader.Line(code[i], i + 1)) break;
  }
  return Finish(loader, parseErrors);
}

bool LoadIntelHex(std::istream& text, const _MEMORY_REGION& region,
                  std::span<std::uint8_t> image, std::ostream& parseErrors) {
  HexLineLoader loader(region, image);
  ReadHexLines(text, loader);
  return Finish(loader, parseErrors);
}

}  // namespace VexoLib
