// The HID interfaces the kernel presents, read from sysfs: one per /sys/class/hidraw/<name>, in
// the order of the hidraw number, each with its device node and the hardware IDs that the
// Windows HID class would give it. The roots are parameters so that tests can hand it a small
// tree of their own; the product always reads /sys and /dev.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "../Platform.h"

namespace VexoLib::platform::linux_backend {

struct HidrawInterface {
  std::string name;  // hidraw3
  std::string path;  // /dev/hidraw3
  // The first one is the most specific: HID\VID_04D8&PID_F1C5&REV_0100 on USB.
  std::vector<std::string> hardwareIds;
};

class HidrawEnumerator {
 public:
  HidrawEnumerator(const std::string& sysRoot, std::string devRoot);

  // A snapshot of what is there now. Entries without a usable HID_ID or DEVNAME are left out:
  // nothing could match them or open them.
  [[nodiscard]] std::vector<HidrawInterface> Enumerate() const;
  // The same, without the entries that are certainly not `wanted` (HidWanted in Platform.h):
  // only the candidates have their USB devices read.
  [[nodiscard]] std::vector<HidrawInterface> Enumerate(const HidWanted& wanted) const;
  // The USB device of the interface whose node is `path`: its folder's name, which is its port
  // path ("1-4.2"), and its serial string; empty where there is none (not on USB, not listed).
  [[nodiscard]] HidIdentity Identity(const std::string& path) const;

 private:
  [[nodiscard]] std::vector<std::string> EntryNames() const;
  [[nodiscard]] std::optional<std::string> NodeName(const std::string& path) const;
  [[nodiscard]] std::optional<std::string> NodePath(const std::string& entry) const;
  [[nodiscard]] std::optional<HidrawInterface> Describe(const std::string& name, const HidWanted& wanted) const;
  [[nodiscard]] std::optional<std::string> HidDeviceFolder(const std::string& entry) const;
  // `base` is HID\VID_v&PID_p.
  [[nodiscard]] std::vector<std::string> HardwareIds(const std::optional<std::string>& hidDevice,
                                                     const std::string& base) const;
  // The first folder above the HID device that is a USB device (it has idVendor and bcdDevice).
  [[nodiscard]] std::optional<std::string> UsbDeviceFolder(const std::string& hidDevice) const;

  std::string sysRoot_;  // without a trailing slash, "." and ".." resolved
  std::string classDir_;
  std::string devRoot_;  // without a trailing slash
};

}  // namespace VexoLib::platform::linux_backend
