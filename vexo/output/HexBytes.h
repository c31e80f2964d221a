// Bytes as hexadecimal text: the message `send` takes, and the messages it and `monitor` show.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Vexo {

// Pairs of hexadecimal digits, upper or lower case, with any white space between the pairs and
// "0x" allowed in front of each word ("cc", "CC FF 00", "ccff00", "0x99 0x01"); nullopt for an
// odd digit, any other character, or nothing.
std::optional<std::vector<std::uint8_t>> ParseHexBytes(const std::string& text);
// Two lower-case digits a byte, nothing between: "ccff00".
std::string HexDigits(const std::vector<std::uint8_t>& bytes);
// Rows of 16 bytes, each led by its offset: "  00: cc ff 00 ...".
std::string HexRows(const std::vector<std::uint8_t>& bytes);

}  // namespace Vexo
