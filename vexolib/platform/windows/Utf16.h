// UTF-8 and UTF-16 conversions for device paths, hardware IDs and message texts.
// Malformed input never fails: a bad sequence becomes U+FFFD.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace VexoLib::platform {

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// A REG_MULTI_SZ value as the system stores it: each string with its NUL, then one more NUL,
// in UTF-16 little-endian bytes.
std::vector<std::uint8_t> MultiStringBytes(std::span<const std::u16string> strings);

// The string up to its first NUL, never reading past `maxUnits` code units.
std::u16string_view BoundedWide(const char16_t* text, std::size_t maxUnits);

}  // namespace VexoLib::platform
