/*
 * Reads small text files and picks values out of them. ReadAttribute fetches a file's text,
 * UeventValue cuts one value out of its lines, and Parse turns digits into a number for ParseHex
 * and ParseDecimal. Failure is an empty optional throughout, so callers can tell it from an empty
 * text or a zero.
 */
#include "SysfsFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "UniqueFd.h"

namespace VexoLib::platform::linux_backend {

namespace {

std::string_view Trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kSpace);
  return text.substr(first, last - first + 1);
}

std::optional<std::uint32_t> Parse(std::string_view text, std::uint32_t base,
                                   std::size_t maxDigits) {
  text = Trim(text);
  // The limit counts digits after trimming, leading zeros included, and rules out overflow below:
  // 8 hexadecimal digits reach 0xFFFFFFFF at most and 9 decimal ones 999999999. A "0x" prefix is
  // refused at its x.
  if (text.empty() || text.size() > maxDigits) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) {
    std::uint32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<std::uint32_t>(c - '0');
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = static_cast<std::uint32_t>(c - 'a' + 10);
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = static_cast<std::uint32_t>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    // "1f" in base 16 goes from 0 to 1, then to 1 * 16 + 15 = 31.
    value = value * base + digit;
  }
  return value;
}

}  // namespace

std::optional<std::string> ReadAttribute(const std::string& file) {
  // Non-blocking, so that a FIFO planted in a tree cannot hold the enumeration up.
  UniqueFd fd = AboveStandardStreams(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd.Valid()) return std::nullopt;
  struct stat st {};
  // Asked of the open descriptor and not of the path, so the file checked is the file read even if
  // the path is replaced in between.
  if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  // One read: a regular file reads short only at its end, and sysfs gives an attribute whole in
  // its first read. Whatever lies past the limit is never read.
  std::array<char, kAttributeLimit> buffer{};
  ssize_t n = 0;
  do {
    n = ::read(fd.Get(), buffer.data(), buffer.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) return std::nullopt;
  return std::string(buffer.data(), static_cast<std::size_t>(n));
}

std::optional<std::string> UeventValue(std::string_view uevent, std::string_view key) {
  while (!uevent.empty()) {
    const auto end = uevent.find('\n');
    const auto line = uevent.substr(0, end);
    // The '=' must follow at once, so the key NAME does not match NAMES=x. The strict size
    // comparison comes first because it makes line[key.size()] a valid index.
    if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == '=') {
      return std::string(line.substr(key.size() + 1));
    }
    if (end == std::string_view::npos) break;
    uevent.remove_prefix(end + 1);
  }
  return std::nullopt;
}

std::optional<std::uint32_t> ParseHex(std::string_view text) { return Parse(text, 16, 8); }
std::optional<std::uint32_t> ParseDecimal(std::string_view text) { return Parse(text, 10, 9); }

}  // namespace VexoLib::platform::linux_backend
