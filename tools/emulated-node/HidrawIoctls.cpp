#include "HidrawIoctls.h"

#include <linux/hidraw.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "Report.h"

namespace vexo_node {

namespace {

// The bridge's one application collection: a vendor-defined page, 64-byte input and output
// reports without a report ID, as a generic HID bridge declares them.
constexpr std::uint8_t kMessageBytes = VexoLib::emulator::kReportSize - 1;
constexpr std::array<std::uint8_t, 29> kReportDescriptor = {
    0x06, 0x00, 0xFF,        // Usage Page (vendor defined 0xFF00)
    0x09, 0x01,              // Usage (1)
    0xA1, 0x01,              // Collection (Application)
    0x19, 0x01,              //   Usage Minimum (1)
    0x29, kMessageBytes,     //   Usage Maximum (64)
    0x15, 0x00,              //   Logical Minimum (0)
    0x26, 0xFF, 0x00,        //   Logical Maximum (255)
    0x75, 0x08,              //   Report Size (8 bits)
    0x95, kMessageBytes,     //   Report Count (64)
    0x81, 0x02,              //   Input (Data, Variable, Absolute)
    0x19, 0x01,              //   Usage Minimum (1)
    0x29, kMessageBytes,     //   Usage Maximum (64)
    0x91, 0x02,              //   Output (Data, Variable, Absolute)
    0xC0,                    // End Collection
};

template <typename T>
std::vector<std::uint8_t> BytesOf(const T& value) {
  std::vector<std::uint8_t> bytes(sizeof value);
  std::memcpy(bytes.data(), &value, sizeof value);
  return bytes;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> HidrawIoctlAnswer(unsigned command) {
  if (command == static_cast<unsigned>(HIDIOCGRDESCSIZE)) {
    return BytesOf(static_cast<int>(kReportDescriptor.size()));
  }
  if (command == static_cast<unsigned>(HIDIOCGRDESC)) {
    hidraw_report_descriptor descriptor{};
    descriptor.size = kReportDescriptor.size();
    std::copy(kReportDescriptor.begin(), kReportDescriptor.end(), descriptor.value);
    return BytesOf(descriptor);
  }
  return std::nullopt;
}

}  // namespace vexo_node
