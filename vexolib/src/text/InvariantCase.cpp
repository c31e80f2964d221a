#include "InvariantCase.h"

#include <cstdint>

namespace VexoLib {

namespace {

char32_t Lower(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 0x20;
  if (c < 0xC0) return c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x138 && c != 0x149 && c != 0x17F) {
    // Latin Extended-A pairs: even upper, odd lower, shifted by one between 0x139 and 0x148 and
    // from 0x179 on.
    const bool shifted = (c >= 0x139 && c <= 0x148) || c >= 0x179;
    const bool upper = shifted ? (c % 2 == 1) : (c % 2 == 0);
    if (c == 0x178) return 0xFF;
    return upper ? c + 1 : c;
  }
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  return c;
}

// The length of the well-formed two-byte sequence at `i`, or 0. Every letter that changes
// lies below U+0800, so only two-byte sequences (and ASCII) need decoding.
std::size_t TwoByteAt(const std::string& s, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0xC2 || b0 > 0xDF || i + 1 >= s.size()) return 0;
  const auto b1 = static_cast<unsigned char>(s[i + 1]);
  return (b1 & 0xC0) == 0x80 ? 2 : 0;
}

}  // namespace

std::string LowerInvariant(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    if (b0 < 0x80) {
      out.push_back(static_cast<char>(Lower(b0)));
      ++i;
      continue;
    }
    if (TwoByteAt(text, i) == 2) {
      const auto b1 = static_cast<unsigned char>(text[i + 1]);
      const char32_t c = Lower((char32_t{b0} & 0x1FU) << 6 | (char32_t{b1} & 0x3FU));
      // Every mapping stays within U+0080..U+07FF, so the result is two bytes again.
      out.push_back(static_cast<char>(0xC0U | (c >> 6)));
      out.push_back(static_cast<char>(0x80U | (c & 0x3FU)));
      i += 2;
      continue;
    }
    out.push_back(text[i]);
    ++i;
  }
  return out;
}

}  // namespace VexoLib
