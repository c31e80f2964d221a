#include "HidrawEnumerator.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <system_error>

#include "SysfsFiles.h"

namespace VexoLib::platform::linux_backend {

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

bool Within(const fs::path& dir, const fs::path& root) {
  auto [rootEnd, dirAt] = std::mismatch(root.begin(), root.end(), dir.begin(), dir.end());
  return rootEnd == root.end();
}

}  // namespace

HidrawEnumerator::HidrawEnumerator(fs::path sysRoot, fs::path devRoot)
    : sysRoot_(std::move(sysRoot)), devRoot_(std::move(devRoot)) {}

std::vector<HidInterface> HidrawEnumerator::Enumerate() const {
  std::vector<std::pair<std::uint64_t, std::string>> names;
  std::error_code ec;
  for (fs::directory_iterator it(sysRoot_ / "class" / "hidraw", ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    names.emplace_back(HidrawNumber(name), name);
  }
  std::sort(names.begin(), names.end());

  std::vector<HidInterface> found;
  for (const auto& [number, name] : names) {
    if (auto iface = Describe(sysRoot_ / "class" / "hidraw" / name, name)) {
      found.push_back(std::move(*iface));
    }
  }
  return found;
}

std::optional<HidInterface> HidrawEnumerator::Describe(const fs::path& entry,
                                                       const std::string& name) const {
  const auto nodeUevent = ReadAttribute(entry / "uevent");
  const auto hidUevent = ReadAttribute(entry / "device" / "uevent");
  if (!nodeUevent || !hidUevent) return std::nullopt;
  const auto devName = UeventValue(*nodeUevent, "DEVNAME");
  const auto hidIdText = UeventValue(*hidUevent, "HID_ID");
  if (!devName || !SafeDevName(*devName) || !hidIdText) return std::nullopt;
  const auto hidId = ParseHidId(*hidIdText);
  if (!hidId) return std::nullopt;

  HidInterface iface;
  iface.name = name;
  iface.devicePath = devRoot_ / *devName;
  iface.hardwareIds = HardwareIds(entry, hidId->vendor, hidId->product);
  return iface;
}

// As the Windows HID class builds them: with the USB device's revision when the HID device sits
// on USB, and with the interface number when that USB device has several interfaces.
std::vector<std::string> HidrawEnumerator::HardwareIds(const fs::path& entry, std::uint32_t vendor,
                                                       std::uint32_t product) const {
  const std::string base = "HID\\VID_" + Hex(vendor, 4) + "&PID_" + Hex(product, 4);
  std::error_code ec;
  const fs::path hidDevice = fs::canonical(entry / "device", ec);
  const fs::path root = ec ? fs::path() : fs::canonical(sysRoot_, ec);
  if (ec) return {base, "HID_DEVICE"};

  std::optional<std::uint32_t> interfaceNumber;
  for (fs::path dir = hidDevice.parent_path(); Within(dir, root) && dir != root;
       dir = dir.parent_path()) {
    if (!interfaceNumber) {
      if (const auto text = ReadAttribute(dir / "bInterfaceNumber")) interfaceNumber = ParseHex(*text);
    }
    const auto revision = ReadAttribute(dir / "bcdDevice");
    if (revision && ReadAttribute(dir / "idVendor")) {
      const auto bcd = ParseHex(*revision);
      if (!bcd) break;
      const auto interfaces = ReadAttribute(dir / "bNumInterfaces");
      const auto count = interfaces ? ParseDecimal(*interfaces) : std::nullopt;
      const std::string mi =
          (count && *count > 1 && interfaceNumber) ? "&MI_" + Hex(*interfaceNumber, 2) : "";
      std::string first = base;
      first.append("&REV_").append(Hex(*bcd, 4)).append(mi);
      return {first, base + mi, "HID_DEVICE"};
    }
    if (dir.parent_path() == dir) break;
  }
  return {base, "HID_DEVICE"};
}

}  // namespace VexoLib::platform::linux_backend
