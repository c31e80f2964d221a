// Small sysfs trees shaped as the kernel lays them out: class/hidraw/<name> is a link to the
// node's folder below the HID device, whose `device` link points back up to the HID device;
// on USB the HID device sits below an interface folder, below the USB device, below a root hub.
#pragma once

#include <filesystem>
#include <string>

#include "TempDir.h"

class FakeSysfs {
 public:
  explicit FakeSysfs(const TempDir& dir) : dir_(dir) {}

  [[nodiscard]] std::filesystem::path Root() const { return dir_.Path() / "sys"; }

  // A USB device below a root hub (which has a revision of its own); returns its folder.
  std::filesystem::path UsbDevice(const std::string& name, const std::string& bcdDevice,
                                  const std::string& numInterfaces) const {
    const std::filesystem::path hub = "sys/devices/pci0000:00/0000:00:14.0/usb1";
    dir_.Write(hub / "bcdDevice", "0606\n");
    dir_.Write(hub / "idVendor", "1d6b\n");
    dir_.Write(hub / "bNumInterfaces", " 1\n");
    auto device = hub / name;
    dir_.Write(device / "bcdDevice", bcdDevice + "\n");
    dir_.Write(device / "idVendor", "04d8\n");
    dir_.Write(device / "bNumInterfaces", numInterfaces + "\n");
    return device;
  }

  // A USB interface folder of `usbDevice`.
  std::filesystem::path UsbInterface(const std::filesystem::path& usbDevice,
                                     const std::string& number) const {
    auto iface = usbDevice / (usbDevice.filename().string() + ":1." + number);
    dir_.Write(iface / "bInterfaceNumber", number + "\n");
    return iface;
  }

  // A HID device folder below `parent` (relative to the temporary folder) with one hidraw node.
  void Hidraw(const std::filesystem::path& parent, const std::string& hidName,
              const std::string& hidUevent, const std::string& node,
              const std::string& nodeUevent) const {
    const auto hid = parent / hidName;
    dir_.Write(hid / "uevent", hidUevent);
    const auto nodeDir = hid / "hidraw" / node;
    dir_.Write(nodeDir / "uevent", nodeUevent);
    std::filesystem::create_directory_symlink("../..", dir_.Path() / nodeDir / "device");
    std::filesystem::create_directories(Root() / "class" / "hidraw");
    std::filesystem::create_directory_symlink(dir_.Path() / nodeDir,
                                              Root() / "class" / "hidraw" / node);
  }

  static std::string HidUevent(const std::string& hidId) {
    return "DRIVER=hid-generic\nHID_ID=" + hidId + "\nHID_NAME=Vexo bridge\nMODALIAS=hid:b0003\n";
  }
  static std::string NodeUevent(const std::string& node) {
    return "MAJOR=241\nMINOR=0\nDEVNAME=" + node + "\n";
  }

 private:
  const TempDir& dir_;
};
