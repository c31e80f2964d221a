// The HID interfaces the kernel presents, read from sysfs: one per /sys/class/hidraw/<name>, in
// the order of the hidraw number, each with its device node and the hardware IDs that the
// Windows HID class would give it. The roots are parameters so that tests can hand it a small
// tree of their own; the product always reads /sys and /dev.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace VexoLib::platform::linux_backend {

struct HidInterface {
  std::string name;                  // hidraw3
  std::filesystem::path devicePath;  // /dev/hidraw3
  // The first one is the most specific: HID\VID_04D8&PID_F1C5&REV_0100 on USB.
  std::vector<std::string> hardwareIds;
};

class HidrawEnumerator {
 public:
  HidrawEnumerator(std::filesystem::path sysRoot, std::filesystem::path devRoot);

  // A snapshot of what is there now. Entries without a usable HID_ID or DEVNAME are left out:
  // nothing could match them or open them.
  [[nodiscard]] std::vector<HidInterface> Enumerate() const;

 private:
  [[nodiscard]] std::optional<HidInterface> Describe(const std::filesystem::path& entry,
                                                     const std::string& name) const;
  [[nodiscard]] std::vector<std::string> HardwareIds(const std::filesystem::path& entry,
                                                     std::uint32_t vendor,
                                                     std::uint32_t product) const;

  std::filesystem::path sysRoot_;
  std::filesystem::path devRoot_;
};

}  // namespace VexoLib::platform::linux_backend
