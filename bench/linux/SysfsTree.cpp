/*
 * Builds a small imitation of /sys on disk: the constructor creates a fresh folder, writes USB,
 * I2C and hidraw entries as small text files and links, and the destructor deletes it all. Nodes
 * are numbered from 0 in the order they are made, and the same number serves as hidraw name, minor
 * and HID sequence. The root path is stored last, so it stays empty if no folder could be made.
 */
#include "SysfsTree.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace vexo_bench {

namespace fs = std::filesystem;

namespace {

// Creates missing parent directories, so callers never make a device's directory first.
void Attr(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text << '\n';
}

// Arguments the format does not use are ignored; text beyond 127 characters would be cut.
std::string Printed(const char* format, unsigned a, unsigned b = 0, unsigned c = 0, unsigned d = 0) {
  char text[128];
  std::snprintf(text, sizeof text, format, a, b, c, d);
  return text;
}

void UsbDevice(const fs::path& dir, const std::string& vendor, const std::string& product,
               const std::string& bcd, int interfaces, const std::string& serial) {
  Attr(dir / "uevent", "DEVTYPE=usb_device");
  if (!serial.empty()) Attr(dir / "serial", serial);
  Attr(dir / "idVendor", vendor);
  Attr(dir / "idProduct", product);
  Attr(dir / "bcdDevice", bcd);
  Attr(dir / "bNumInterfaces", Printed("%2u", static_cast<unsigned>(interfaces)));
}

fs::path UsbInterface(const fs::path& device, unsigned number) {
  // Interface 0 of "1-1" becomes "1-1:1.0" inside that device's directory.
  const fs::path dir = device / (device.filename().string() + ":1." + std::to_string(number));
  Attr(dir / "bInterfaceNumber", Printed("%02u", number));
  Attr(dir / "uevent", "DEVTYPE=usb_interface");
  return dir;
}

// A HID device below `parent` with its hidraw node, and the node's class entry.
void HidNode(const fs::path& sys, const fs::path& parent, unsigned bus, unsigned vendor, unsigned product,
             unsigned sequence, unsigned number) {
  const fs::path hid = parent / Printed("%04X:%04X:%04X.%04X", bus, vendor, product, sequence);
  Attr(hid / "uevent", Printed("DRIVER=hid-generic\nHID_ID=%04X:%08X:%08X\nHID_NAME=device\nMODALIAS=hid:b%04X", bus,
                               vendor, product, bus));
  const fs::path node = hid / "hidraw" / ("hidraw" + std::to_string(number));
  Attr(node / "uevent", Printed("MAJOR=241\nMINOR=%u\nDEVNAME=hidraw%u", number, number));
  // A relative link resolves from the directory holding it, so two levels up from hidraw/hidrawN
  // is the HID device.
  fs::create_directory_symlink("../..", node / "device");
  fs::create_directories(sys / "class/hidraw");
  // Relative, as the kernel's class links are.
  fs::create_directory_symlink("../.." / node.lexically_relative(sys), sys / "class/hidraw" / node.filename());
}

}  // namespace

SysfsTree::SysfsTree(int devices) {
  std::error_code ec;
  const fs::path base = fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0 ? fs::path("/dev/shm")
                                                                                              : fs::temp_directory_path();
  std::string pattern = (base / "vexo-sysfs-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern then holds the real folder name.
  if (::mkdtemp(pattern.data()) == nullptr) return;
  folder_ = pattern;
  const fs::path sys = fs::path(folder_) / "sys";
  const fs::path hub = sys / "devices/pci0000:00/0000:00:14.0/usb1";
  UsbDevice(hub, "1d6b", "0002", "0606", 1, "");
  // The bridge in the middle of the list, as likely as anywhere.
  const unsigned bridgeNumber = static_cast<unsigned>(devices) / 2;
  unsigned number = 0;
  // number counts nodes and ends the loop; other counts passes, including the bridge's, and varies
  // the names and ids.
  for (unsigned other = 0; number < static_cast<unsigned>(devices); ++other) {
    if (number == bridgeNumber) {
      const fs::path usb = hub / "1-1";
      UsbDevice(usb, "04d8", "f1c5", "0100", 1, "VX0001");
      HidNode(sys, UsbInterface(usb, 0), 3, 0x04D8, 0xF1C5, number, number);
      bridgePath_ = "/dev/hidraw" + std::to_string(number);
      ++number;
      continue;
    }
    if (other % 3 == 2) {
      // A touchpad on I2C: no USB device above it.
      const fs::path i2c = sys / Printed("devices/platform/AMDI0010:%02u/i2c-%u/i2c-ELAN%04u:00", other, other, other);
      HidNode(sys, i2c, 0x18, 0x04F3, 0x3000 + other, number, number);
      ++number;
      continue;
    }
    // A receiver with two interfaces, or a device with one when only one node is left to make.
    const fs::path usb = hub / ("1-" + std::to_string(other + 2));
    // A pair must not step over bridgeNumber, or the equality test above would never match and no
    // bridge would be made. With 16 devices the bridge is node 8, so the receiver starting at node
    // 7 gets one interface.
    const unsigned interfaces = number + 1 < static_cast<unsigned>(devices) && number + 1 != bridgeNumber ? 2 : 1;
    UsbDevice(usb, "046d", Printed("%04x", 0xC000 + other), "1211", static_cast<int>(interfaces), "");
    for (unsigned i = 0; i < interfaces; ++i) {
      HidNode(sys, UsbInterface(usb, i), 3, 0x046D, 0xC000 + other, number, number);
      ++number;
    }
  }
  root_ = sys.string();
}

SysfsTree::~SysfsTree() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  if (!folder_.empty()) fs::remove_all(folder_, ec);
}

}  // namespace vexo_bench
