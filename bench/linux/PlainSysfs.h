// The plain walks' means: files read with open, read and close into a fixed buffer, paths taken
// apart by name, numbers printed with snprintf. No checks beyond what the facts need.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <optional>
#include <string>

namespace vexo_bench::plain {

// open, read, close; the text, or nothing.
inline std::optional<std::string> ReadSmall(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  std::array<char, 4096> text{};
  const ssize_t n = ::read(fd, text.data(), text.size());
  ::close(fd);
  if (n < 0) return std::nullopt;
  return std::string(text.data(), static_cast<std::size_t>(n));
}

inline std::optional<std::string> Value(const std::string& uevent, const char* key) {
  const std::string prefix = std::string(key) + "=";
  for (std::size_t at = 0; at < uevent.size();) {
    std::size_t end = uevent.find('\n', at);
    if (end == std::string::npos) end = uevent.size();
    if (uevent.compare(at, prefix.size(), prefix) == 0) {
      return uevent.substr(at + prefix.size(), end - at - prefix.size());
    }
    at = end + 1;
  }
  return std::nullopt;
}

inline std::string Parent(const std::string& path) { return path.substr(0, path.rfind('/')); }

inline std::string Resolve(std::string base, const std::string& target) {
  std::size_t at = 0;
  while (at < target.size()) {
    std::size_t end = target.find('/', at);
    if (end == std::string::npos) end = target.size();
    const std::string part = target.substr(at, end - at);
    if (part == "..") {
      base = Parent(base);
    } else if (!part.empty() && part != ".") {
      base += "/" + part;
    }
    at = end + 1;
  }
  return base;
}

inline std::string Hex(unsigned value, int digits) {
  std::array<char, 16> text{};
  std::snprintf(text.data(), text.size(), "%0*X", digits, value);
  return text.data();
}

}  // namespace vexo_bench::plain
