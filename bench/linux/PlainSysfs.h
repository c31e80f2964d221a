// The plain walks' means: files read with open, read and close into a fixed buffer, paths taken
// apart by name, numbers printed with snprintf. No checks beyond what the facts need.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

// The hidraw nodes of the class folder by their numbers, as the system numbered them.
inline std::vector<std::pair<unsigned long, std::string>> HidrawNodesInOrder(const std::string& classDir) {
  std::vector<std::pair<unsigned long, std::string>> names;
  if (DIR* dir = ::opendir(classDir.c_str())) {
    // NOLINTNEXTLINE(concurrency-mt-unsafe): the one thread that walks owns its DIR
    while (const dirent* entry = ::readdir(dir)) {
      if (std::strncmp(entry->d_name, "hidraw", 6) == 0) {
        names.emplace_back(std::strtoul(entry->d_name + 6, nullptr, 10), entry->d_name);
      }
    }
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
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

// The hardware IDs of the HID device at `hidDir` as the USB device above it gives them (with its
// revision, and its interface number when it has several), or `base` alone when none is found
// below `sys`.
inline std::vector<std::string> PlainUsbIds(const std::string& base, const std::string& hidDir,
                                            const std::string& sys) {
  std::optional<unsigned long> interfaceNumber;
  for (std::string dir = Parent(hidDir); dir.size() > sys.size(); dir = Parent(dir)) {
    if (!interfaceNumber) {
      if (const auto text = ReadSmall(dir + "/bInterfaceNumber")) interfaceNumber = std::stoul(*text, nullptr, 16);
    }
    const auto bcd = ReadSmall(dir + "/bcdDevice");
    if (!bcd || !ReadSmall(dir + "/idVendor")) continue;
    const auto interfaces = ReadSmall(dir + "/bNumInterfaces");
    const std::string mi = interfaces && std::stoul(*interfaces) > 1 && interfaceNumber
                               ? "&MI_" + Hex(static_cast<unsigned>(*interfaceNumber), 2)
                               : "";
    return {base + "&REV_" + Hex(static_cast<unsigned>(std::stoul(*bcd, nullptr, 16)), 4) + mi, base + mi,
            "HID_DEVICE"};
  }
  return {base, "HID_DEVICE"};
}

}  // namespace vexo_bench::plain
