// The SetupAPI walk of the Windows backend on enumeration data of any size and content, through
// the fake SetupAPI of the rules' tests: up to four HID interfaces, present or gone, each with a
// hardware-ID property given as a list of IDs or as raw bytes (odd lengths, no terminating NUL),
// a size reply that may claim more or less than the property holds, a detail record whose
// claimed size and path are fuzzed, and fill failures. The list must be the present interfaces
// in order, each with the IDs and the path that the buffers the walk allocates hold; nothing is
// read beyond them (the sanitizers watch), and the set is destroyed.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "FakeWindows.h"
#include "FuzzInput.h"
#include "HidInterfaceWalk.h"
#include "Utf16.h"

namespace {

using VexoFuzz::FuzzInput;
using VexoLib::testing::FakeInterface;
using VexoLib::testing::FakeWindows;
namespace win32 = VexoLib::platform::win32;

// Pieces that look like the IDs of real interfaces.
const std::u16string kIdPieces[] = {
    u"HID\\VID_04D8&PID_F1C5&REV_0100", u"hid\\vid_04d8&pid_f1c5", u"HID\\VID_04D8&PID_F1C6",
    u"VID_04D8&PID_F1C5", u"HID_DEVICE", u"",
};

std::vector<std::uint8_t> PropertyBytes(const FakeInterface& i) {
  return i.rawHardwareIds ? *i.rawHardwareIds : VexoLib::platform::MultiStringBytes(i.hardwareIds);
}

// The IDs as the walk must see them: the size reply is the buffer's size, the property fills as
// much of it as it holds, the rest stays zero; the strings end at a NUL or at the buffer's last
// whole unit, the list at an empty string.
std::vector<std::string> ExpectedIds(const FakeInterface& i) {
  if (i.hardwareIdsUnreadable) return {};
  const auto bytes = PropertyBytes(i);
  const std::size_t claimed = i.reportedHardwareIdSize.value_or(bytes.size());
  std::vector<std::string> ids;
  std::u16string id;
  for (std::size_t at = 0; at + 1 < claimed; at += 2) {
    const auto lo = at < bytes.size() ? bytes[at] : 0;
    const auto hi = at + 1 < bytes.size() ? bytes[at + 1] : 0;
    const auto unit = static_cast<char16_t>(lo | hi << 8);
    if (unit != u'\0') {
      id.push_back(unit);
      continue;
    }
    if (id.empty()) return ids;
    ids.push_back(VexoLib::platform::Utf16ToUtf8(id));
    id.clear();
  }
  if (!id.empty()) ids.push_back(VexoLib::platform::Utf16ToUtf8(id));
  return ids;
}

// The path the detail record holds: filled only when the record is at least as large as the
// system needs, read up to its first NUL.
std::string ExpectedPath(const FakeInterface& i) {
  const std::size_t needed = win32::kDetailPathOffset + (i.path.size() + 1) * 2;
  const std::size_t recordSize =
      std::max<std::size_t>(i.reportedDetailSize.value_or(needed), win32::kDetailDataCbSize);
  if (i.detailFillFails || recordSize < needed) return {};
  return VexoLib::platform::Utf16ToUtf8(i.path.substr(0, i.path.find(u'\0')));
}

FakeInterface MakeInterface(FuzzInput& in, std::size_t index) {
  FakeInterface i;
  if (in.Bool()) {
    i.path = in.Utf16(24);
  } else {
    i.path = u"\\\\?\\hid#" + std::u16string(1, static_cast<char16_t>(u'a' + index));
  }
  if (in.Bool()) {
    i.rawHardwareIds = in.Bytes(96);
  } else {
    const std::size_t ids = in.Byte() % 4;
    for (std::size_t n = 0; n < ids; ++n) {
      i.hardwareIds.push_back(in.Bool() ? kIdPieces[in.Byte() % std::size(kIdPieces)]
                                        : in.Utf16(32));
    }
  }
  const std::uint8_t faults = in.Byte();
  i.hardwareIdsUnreadable = (faults & 0x07) == 0x07;
  // Claimed sizes are kept below 64 KiB: the walk allocates what the system claims, and the
  // fuzzer's allocation limit would otherwise report that as a finding.
  if ((faults & 0x08) != 0) i.reportedHardwareIdSize = in.Range(0, 0xFFFF) % 200;
  if ((faults & 0x10) != 0) i.reportedDetailSize = in.Range(0, 0xFFFF) % 120;
  i.detailFillFails = (faults & 0x60) == 0x60;
  i.present = (faults & 0x80) == 0;
  return i;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const std::size_t count = in.Byte() % 5;
  FakeWindows fake;
  std::vector<VexoLib::platform::HidInterface> expected;
  for (std::size_t n = 0; n < count; ++n) {
    FakeInterface i = MakeInterface(in, n);
    if (i.present) expected.push_back({ExpectedPath(i), ExpectedIds(i)});
    fake.Plug(std::move(i));
  }

  const auto listed = win32::WalkHidInterfaces(FakeWindows::SetupApi());
  FUZZ_CHECK(listed.size() == expected.size());
  for (std::size_t n = 0; n < listed.size(); ++n) {
    FUZZ_CHECK(listed[n].path == expected[n].path);
    FUZZ_CHECK(listed[n].hardwareIds == expected[n].hardwareIds);
  }
  FUZZ_CHECK(fake.OpenSets() == 0);
  FUZZ_CHECK(fake.Violations().empty());
  return 0;
}
