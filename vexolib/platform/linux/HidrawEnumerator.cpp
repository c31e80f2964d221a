#include "HidrawEnumerator.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string_view>
#include <system_error>
#include <utility>

#include "../Platform.h"
#include "FirstIdMatch.h"
#include "SysfsFiles.h"

namespace VexoLib::platform {
namespace linux_backend {

namespace fs = std::filesystem;

namespace {

struct HidId {
  std::uint32_t bus;
  std::uint32_t vendor;
  std::uint32_t product;
};

// HID_ID=0003:000004D8:0000F1C5 (bus:vendor:product).
std::optional<HidId> ParseHidId(const std::string& text) {
  const auto first = text.find(':');
  if (first == std::string::npos) return std::nullopt;
  const auto second = text.find(':', first + 1);
  if (second == std::string::npos) return std::nullopt;
  const auto bus = ParseHex(std::string_view(text).substr(0, first));
  const auto vendor = ParseHex(std::string_view(text).substr(first + 1, second - first - 1));
  const auto product = ParseHex(std::string_view(text).substr(second + 1));
  if (!bus || !vendor || !product) return std::nullopt;
  return HidId{*bus, *vendor, *product};
}

// The node's name below /dev as the kernel gives it: relative, without "." or "..", without
// NUL; a name of "." parts only would be /dev itself.
bool SafeDevName(const std::string& name) {
  if (name.empty() || name.front() == '/' || name.find('\0') != std::string::npos) return false;
  for (const auto& part : fs::path(name)) {
    if (part == ".." || part == ".") return false;
  }
  return true;
}

std::uint64_t HidrawNumber(const std::string& name) {
  constexpr std::string_view kPrefix = "hidraw";
  if (name.rfind(kPrefix, 0) != 0) return std::numeric_limits<std::uint64_t>::max();
  const auto number = ParseDecimal(std::string_view(name).substr(kPrefix.size()));
  return number ? *number : std::numeric_limits<std::uint64_t>::max();
}

std::string Hex(std::uint32_t value, int digits) {
  std::array<char, 16> text{};
  std::snprintf(text.data(), text.size(), "%0*X", digits, value);
  return text.data();
}

// The folder that holds `path` ("" for a path right below /).
std::string Parent(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// `target` taken from the folder `base` (absolute, normalised), with "." and ".." resolved by
// name. Sysfs device folders are real folders, so the names say where a link leads without
// asking the kernel for every step of the way.
std::string Resolve(const std::string& base, std::string_view target) {
  std::string path = target.substr(0, 1) == "/" ? std::string() : base;
  while (!target.empty()) {
    const auto end = target.find('/');
    const auto part = target.substr(0, end);
    if (part == "..") {
      path = Parent(path);
    } else if (!part.empty() && part != ".") {
      path.append("/").append(part);
    }
    if (end == std::string_view::npos) break;
    target.remove_prefix(end + 1);
  }
  return path;
}

bool StrictlyWithin(const std::string& path, const std::string& root) {
  return path.size() > root.size() + 1 && path.compare(0, root.size(), root) == 0 &&
         path[root.size()] == '/';
}

std::optional<std::string> ReadLink(const std::string& link) {
  std::array<char, PATH_MAX> target{};
  const ssize_t n = ::readlink(link.c_str(), target.data(), target.size());
  if (n < 0 || static_cast<std::size_t>(n) >= target.size()) return std::nullopt;
  return std::string(target.data(), static_cast<std::size_t>(n));
}

std::string Normalised(const std::string& root) {
  std::error_code ec;
  std::string path = fs::absolute(root, ec).lexically_normal().string();
  while (!path.empty() && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

HidrawEnumerator::HidrawEnumerator(const std::string& sysRoot, std::string devRoot)
    : sysRoot_(Normalised(sysRoot)), classDir_(sysRoot_ + "/class/hidraw"),
      devRoot_(std::move(devRoot)) {
  while (!devRoot_.empty() && devRoot_.back() == '/') devRoot_.pop_back();
}

std::vector<HidrawInterface> HidrawEnumerator::Enumerate() const { return Enumerate(HidWanted{}); }

std::vector<HidrawInterface> HidrawEnumerator::Enumerate(const HidWanted& wanted) const {
  std::vector<HidrawInterface> found;
  if (!wanted.path.empty()) {
    // The kernel names a node's class entry as the node: that entry is read, and the others
    // only when it turns out to be another node.
    const auto name = NodeName(wanted.path);
    if (name) {
      if (auto iface = Describe(*name, wanted)) {
        found.push_back(std::move(*iface));
        return found;
      }
    }
  }
  for (const auto& name : EntryNames()) {
    if (auto iface = Describe(name, wanted)) found.push_back(std::move(*iface));
  }
  return found;
}

// The class folder's entries in the order of the hidraw number.
std::vector<std::string> HidrawEnumerator::EntryNames() const {
  std::vector<std::pair<std::uint64_t, std::string>> numbered;
  std::error_code ec;
  for (fs::directory_iterator it(classDir_, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    numbered.emplace_back(HidrawNumber(name), std::move(name));
  }
  std::sort(numbered.begin(), numbered.end());
  std::vector<std::string> names;
  names.reserve(numbered.size());
  for (auto& [number, name] : numbered) names.push_back(std::move(name));
  return names;
}

// The class entry that a node at `path` would have: its name below the device root, when that
// is one plain name.
std::optional<std::string> HidrawEnumerator::NodeName(const std::string& path) const {
  if (path.size() <= devRoot_.size() + 1 || path.compare(0, devRoot_.size(), devRoot_) != 0 ||
      path[devRoot_.size()] != '/') {
    return std::nullopt;
  }
  std::string name = path.substr(devRoot_.size() + 1);
  if (name.find('/') != std::string::npos || name == "." || name == "..") return std::nullopt;
  return name;
}

// The node's path from its uevent, or nothing for an entry without a usable DEVNAME.
std::optional<std::string> HidrawEnumerator::NodePath(const std::string& entry) const {
  const auto nodeUevent = ReadAttribute(entry + "/uevent");
  if (!nodeUevent) return std::nullopt;
  const auto devName = UeventValue(*nodeUevent, "DEVNAME");
  if (!devName || !SafeDevName(*devName)) return std::nullopt;
  return devRoot_ + "/" + *devName;
}

// The wanted interface's facts. The HID device's uevent comes first when an ID is looked for,
// the node's when a path is: whichever tells first that the entry is not wanted spares the
// reads after it, and the USB device above is read only for a candidate.
std::optional<HidrawInterface> HidrawEnumerator::Describe(const std::string& name, const HidWanted& wanted) const {
  const std::string entry = classDir_ + "/" + name;
  std::optional<std::string> path;
  if (!wanted.path.empty()) {
    path = NodePath(entry);
    if (!path || *path != wanted.path) return std::nullopt;
  }
  const auto hidUevent = ReadAttribute(entry + "/device/uevent");
  if (!hidUevent) return std::nullopt;
  const auto hidIdText = UeventValue(*hidUevent, "HID_ID");
  if (!hidIdText) return std::nullopt;
  const auto hidId = ParseHidId(*hidIdText);
  if (!hidId) return std::nullopt;
  const std::string base = "HID\\VID_" + Hex(hidId->vendor, 4) + "&PID_" + Hex(hidId->product, 4);
  if (!FirstIdCanContain(base, wanted.id)) return std::nullopt;
  if (!path) path = NodePath(entry);
  if (!path) return std::nullopt;

  HidrawInterface iface;
  iface.name = name;
  iface.path = std::move(*path);
  iface.hardwareIds = HardwareIds(HidDeviceFolder(entry), base);
  // With its whole first ID known, a candidate that does not match is certain not to be wanted.
  if (!FirstIdContains(iface.hardwareIds.front(), wanted.id)) return std::nullopt;
  return iface;
}

// The HID device's folder, by name. The class entry links to the node's folder, which the
// kernel keeps at <HID device>/hidraw/<name>; one readlink tells the whole way up.
std::optional<std::string> HidrawEnumerator::HidDeviceFolder(const std::string& entry) const {
  if (const auto node = ReadLink(entry)) return Parent(Parent(Resolve(classDir_, *node)));
  // Not a link: a layout that keeps the node's folder in the class itself. Its device link
  // leads to the HID device.
  if (const auto device = ReadLink(entry + "/device")) return Resolve(entry, *device);
  return std::nullopt;
}

std::optional<std::string> HidrawEnumerator::UsbDeviceFolder(const std::string& hidDevice) const {
  for (std::string dir = Parent(hidDevice); StrictlyWithin(dir, sysRoot_); dir = Parent(dir)) {
    if (ReadAttribute(dir + "/bcdDevice") && ReadAttribute(dir + "/idVendor")) return dir;
  }
  return std::nullopt;
}

HidIdentity HidrawEnumerator::Identity(const std::string& path) const {
  std::optional<std::string> entry;
  if (const auto name = NodeName(path); name && NodePath(classDir_ + "/" + *name) == path) {
    entry = classDir_ + "/" + *name;
  }
  if (!entry) {
    std::error_code ec;
    for (fs::directory_iterator it(classDir_, ec), end; !entry && !ec && it != end; it.increment(ec)) {
      if (NodePath(it->path().string()) == path) entry = it->path().string();
    }
  }
  if (!entry) return {};
  const auto hidDevice = HidDeviceFolder(*entry);
  const auto usb = hidDevice ? UsbDeviceFolder(*hidDevice) : std::nullopt;
  if (!usb) return {};
  HidIdentity identity;
  identity.location = usb->substr(usb->rfind('/') + 1);
  if (auto serial = ReadAttribute(*usb + "/serial")) {
    while (!serial->empty() && (serial->back() == '\n' || serial->back() == ' ')) serial->pop_back();
    identity.serialNumber = std::move(*serial);
  }
  return identity;
}

// As the Windows HID class builds them: with the USB device's revision when the HID device sits
// on USB, and with the interface number when that USB device has several interfaces.
std::vector<std::string> HidrawEnumerator::HardwareIds(const std::optional<std::string>& hidDevice,
                                                       const std::string& base) const {
  if (!hidDevice) return {base, "HID_DEVICE"};

  std::optional<std::uint32_t> interfaceNumber;
  for (std::string dir = Parent(*hidDevice); StrictlyWithin(dir, sysRoot_); dir = Parent(dir)) {
    if (!interfaceNumber) {
      if (const auto text = ReadAttribute(dir + "/bInterfaceNumber")) interfaceNumber = ParseHex(*text);
    }
    const auto revision = ReadAttribute(dir + "/bcdDevice");
    if (revision && ReadAttribute(dir + "/idVendor")) {
      const auto bcd = ParseHex(*revision);
      if (!bcd) break;
      const auto interfaces = ReadAttribute(dir + "/bNumInterfaces");
      const auto count = interfaces ? ParseDecimal(*interfaces) : std::nullopt;
      const std::string mi =
          (count && *count > 1 && interfaceNumber) ? "&MI_" + Hex(*interfaceNumber, 2) : "";
      std::string first = base;
      first.append("&REV_").append(Hex(*bcd, 4)).append(mi);
      return {first, base + mi, "HID_DEVICE"};
    }
  }
  return {base, "HID_DEVICE"};
}

}  // namespace linux_backend

HidIdentity DescribeHidInterface(const std::string& path) {
  return linux_backend::HidrawEnumerator("/sys", "/dev").Identity(path);
}

std::vector<HidInterface> EnumerateHidInterfaces() { return EnumerateHidInterfaces(HidWanted{}); }

std::vector<HidInterface> EnumerateHidInterfaces(const HidWanted& wanted) {
  auto found = linux_backend::HidrawEnumerator("/sys", "/dev").Enumerate(wanted);
  std::vector<HidInterface> interfaces;
  interfaces.reserve(found.size());
  for (auto& iface : found) {
    interfaces.push_back(HidInterface{std::move(iface.path), std::move(iface.hardwareIds)});
  }
  return interfaces;
}

}  // namespace VexoLib::platform
