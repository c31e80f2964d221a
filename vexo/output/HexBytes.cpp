/*
 * Converts between bytes and hexadecimal text. ParseHexBytes moves one index through the text,
 * passing white space and prefixes and then taking two digits at a time; the first misfit rejects
 * the whole text, so a caller never gets part of a message. HexDigits and HexRows both build their
 * text with AppendByte.
 */
#include "HexBytes.h"

#include <cctype>

namespace Vexo {

namespace {

constexpr char kDigits[] = "0123456789abcdef";

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// isspace is undefined for negative values, which a plain char above 0x7F can have; hence the
// cast.
bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

void AppendByte(std::string& text, std::uint8_t byte) {
  text += kDigits[byte >> 4];
  text += kDigits[byte & 0xF];
}

}  // namespace

std::optional<std::vector<std::uint8_t>> ParseHexBytes(const std::string& text) {
  std::vector<std::uint8_t> bytes;
  std::size_t i = 0;
  while (i < text.size()) {
    if (IsBlank(text[i])) {
      ++i;
      continue;
    }
    // "0x" in front of a word, as C writes bytes: "0x99 0x01", "0x9901".
    const bool wordStart = i == 0 || IsBlank(text[i - 1]);
    // In "0x9901" the prefix is passed at index 0; at index 4 the character before is '9', so 01
    // is read as a plain pair. A lone "0x" is not taken as a prefix and fails below, as 'x' is no
    // digit.
    if (wordStart && text[i] == '0' && i + 2 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        DigitValue(text[i + 2]) >= 0) {
      i += 2;
    }
    // A pair may not be split by white space.
    if (i + 1 >= text.size()) return std::nullopt;
    const int high = DigitValue(text[i]);
    const int low = DigitValue(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
    i += 2;
  }
  if (bytes.empty()) return std::nullopt;
  return bytes;
}

std::string HexDigits(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  text.reserve(2 * bytes.size());
  for (const std::uint8_t byte : bytes) AppendByte(text, byte);
  return text;
}

std::string HexRows(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  for (std::size_t row = 0; row < bytes.size(); row += 16) {
    // The break goes before each row but the first, so the text ends without one: 18 bytes give a
    // row 00 of 16 and a row 10 of 2.
    if (row != 0) text += '\n';
    text += "  ";
    AppendByte(text, static_cast<std::uint8_t>(row));
    text += ':';
    for (std::size_t i = row; i < bytes.size() && i < row + 16; ++i) {
      text += ' ';
      AppendByte(text, bytes[i]);
    }
  }
  return text;
}

}  // namespace Vexo
