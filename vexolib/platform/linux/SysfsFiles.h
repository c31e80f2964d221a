// Bounded reads of sysfs attributes and uevent files: whatever a file holds, nothing reads past
// the limit, and a file that is not a regular file is not read at all.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace VexoLib::platform::linux_backend {

// Sysfs attributes are one page at most; anything longer is not an attribute.
inline constexpr std::size_t kAttributeLimit = 4096;

// The file's text, or nothing when it cannot be opened, is not a regular file or fails to read.
std::optional<std::string> ReadAttribute(const std::string& file);

// The value of KEY=value in uevent text, the first occurrence.
std::optional<std::string> UeventValue(std::string_view uevent, std::string_view key);

// Hexadecimal number with surrounding white space, at most 8 digits.
std::optional<std::uint32_t> ParseHex(std::string_view text);
// Decimal number with surrounding white space, at most 9 digits.
std::optional<std::uint32_t> ParseDecimal(std::string_view text);

}  // namespace VexoLib::platform::linux_backend
