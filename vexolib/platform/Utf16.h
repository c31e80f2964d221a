// UTF-8 and UTF-16 conversions for device paths, hardware IDs and message texts.
// Malformed input never fails: a bad sequence becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace VexoLib::platform {

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// The string up to its first NUL, never reading past `maxUnits` code units.
std::u16string_view BoundedWide(const char16_t* text, std::size_t maxUnits);

}  // namespace VexoLib::platform
