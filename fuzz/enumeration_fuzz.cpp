// Discovery and Init on enumeration data of any size and content: up to four HID interfaces,
// each with a hardware-ID property given as a list of IDs or as raw bytes (odd lengths, no
// terminating NUL), a size query that may claim more or less than the property holds, a detail
// record whose claimed size and path are fuzzed, and fill failures. The interface that Init
// settles on and its verdict must be the ones that the first-hardware-ID rule gives; every
// handle, event and device information set is released at the end.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DeviceOps.h"
#include "FuzzInput.h"
#include "SimWorld.h"
#include "VexoBridge.h"
#include "Utf16.h"
#include "text/InvariantCase.h"
#include "vexolib/VexoDevice.h"

namespace {

using VexoFuzz::FuzzInput;
using namespace VexoLib;

// Pieces that make matches likely, so that the fuzzer need not discover the identifier.
const std::u16string kIdPieces[] = {
    u"HID\\VID_04D8&PID_F1C5&REV_0100", u"hid\\vid_04d8&pid_f1c5", u"HID\\VID_04D8&PID_F1C6",
    u"VID_04D8&PID_F1C5", u"HID_DEVICE", u"",
};
const std::string kIdentifiers[] = {kVexoDeviceId, "VID_04D8&PID_F1C5", "", "pid_f1c5"};

std::vector<std::uint8_t> PropertyBytes(const sim::InterfaceSpec& spec) {
  if (spec.rawHardwareIdProperty) return *spec.rawHardwareIdProperty;
  std::vector<std::uint8_t> bytes;
  auto put = [&](char16_t c) {
    bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(c >> 8));
  };
  for (const auto& id : spec.hardwareIds) {
    for (char16_t c : id) put(c);
    put(u'\0');
  }
  put(u'\0');
  return bytes;
}

// The first hardware ID as the library must see it: the size query's answer is the buffer's
// size, the property fills as much of it as it holds, and the ID ends at the first NUL unit or
// the buffer's last whole unit.
std::u16string ExpectedFirstId(const sim::InterfaceSpec& spec) {
  if (spec.hardwareIdUnreadable) return {};
  const auto bytes = PropertyBytes(spec);
  const std::size_t claimed = spec.reportedHardwareIdSize.value_or(bytes.size());
  std::u16string id;
  for (std::size_t at = 0; at + 1 < claimed; at += 2) {
    const auto lo = at < bytes.size() ? bytes[at] : 0;
    const auto hi = at + 1 < bytes.size() ? bytes[at + 1] : 0;
    const auto unit = static_cast<char16_t>(lo | hi << 8);
    if (unit == u'\0') break;
    id.push_back(unit);
  }
  return id;
}

// The path the detail record holds: filled only when the record is at least as large as the
// platform needs, and read up to its first NUL.
std::u16string ExpectedPath(const sim::InterfaceSpec& spec) {
  const std::size_t needed = platform::kDetailPathOffset + (spec.devicePath.size() + 1) * 2;
  const std::size_t recordSize =
      std::max<std::size_t>(spec.reportedDetailSize.value_or(needed), platform::kDetailDataCbSize);
  if (spec.detailFillFails || recordSize < needed) return {};
  return spec.devicePath.substr(0, spec.devicePath.find(u'\0'));
}

sim::InterfaceSpec MakeInterface(FuzzInput& in, std::size_t index) {
  sim::InterfaceSpec spec;
  if (in.Bool()) {
    spec.devicePath = in.Utf16(24);
  } else {
    spec.devicePath = u"\\\\?\\hid#" + std::u16string(1, static_cast<char16_t>(u'a' + index));
  }
  if (in.Bool()) {
    spec.rawHardwareIdProperty = in.Bytes(96);
  } else {
    const std::size_t ids = in.Byte() % 4;
    for (std::size_t i = 0; i < ids; ++i) {
      spec.hardwareIds.push_back(in.Bool() ? kIdPieces[in.Byte() % std::size(kIdPieces)]
                                           : in.Utf16(32));
    }
  }
  const std::uint8_t faults = in.Byte();
  spec.hardwareIdUnreadable = (faults & 0x07) == 0x07;
  // Claimed sizes are kept below 64 KiB: the library allocates what the platform claims, and
  // the fuzzer's allocation limit would otherwise report that as a finding.
  if ((faults & 0x08) != 0) spec.reportedHardwareIdSize = in.Range(0, 0xFFFF) % 200;
  if ((faults & 0x10) != 0) spec.reportedDetailSize = in.Range(0, 0xFFFF) % 120;
  spec.detailFillFails = (faults & 0x60) == 0x60;
  if ((faults & 0x80) == 0) spec.device = std::make_shared<emulator::VexoBridge>();
  return spec;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const std::string identifier = kIdentifiers[in.Byte() % std::size(kIdentifiers)];
  const std::size_t count = in.Byte() % 5;
  std::vector<sim::InterfaceSpec> specs;
  for (std::size_t i = 0; i < count; ++i) specs.push_back(MakeInterface(in, i));

  // What the rules say: the lowest index whose first ID contains the identifier, both
  // lower-cased; then the first present interface with the path read from its record.
  const std::u16string wanted = LowerInvariant(platform::Utf8ToUtf16(identifier));
  std::optional<std::u16string> path;
  for (const auto& spec : specs) {
    if (LowerInvariant(ExpectedFirstId(spec)).find(wanted) != std::u16string::npos) {
      path = ExpectedPath(spec);
      break;
    }
  }
  const sim::InterfaceSpec* opened = nullptr;
  if (path) {
    for (const auto& spec : specs) {
      if (spec.devicePath == *path) {
        opened = &spec;
        break;
      }
    }
  }
  const bool answers = opened != nullptr && opened->device != nullptr;

  {
    sim::World world;
    for (const auto& spec : specs) world.Plug(spec);
    {
      VexoDevice device;
      const bool attached = device.Init(identifier, nullptr);
      auto& d = DeviceAccess::Of(device);
      FUZZ_CHECK(attached == answers);
      FUZZ_CHECK((d.DetailedInterfaceDataStructure != nullptr) == path.has_value());
      if (path) FUZZ_CHECK(d.DetailedInterfaceDataStructure->DevicePath() == *path);
      const std::int32_t error = device.DeviceLastError();
      if (!path) {
        FUZZ_CHECK(error == 0);
      } else if (!answers) {
        FUZZ_CHECK(error == 2);
      } else {
        FUZZ_CHECK(error == 0);
      }
      FUZZ_CHECK(world.MessageBoxes().empty());
      device.Final();
    }
    FUZZ_CHECK(world.OpenDevices() == 0);
    FUZZ_CHECK(world.OpenEvents() == 0);
    FUZZ_CHECK(world.OpenDeviceInfoSets() == 0);
  }
  return 0;
}
