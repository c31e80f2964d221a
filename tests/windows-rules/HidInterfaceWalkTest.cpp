// The SetupAPI walk: present HID interfaces in index order, each with its hardware IDs and its
// device path, read within the buffers the walk allocates whatever sizes SetupAPI reports.
#include <optional>
#include <string>
#include <vector>

#include "FakeSystemTest.h"
#include "HidInterfaceWalk.h"

namespace VexoLib::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using platform::HidInterface;
using platform::win32::WalkHidInterfaces;

FakeInterface Interface(std::u16string path, std::vector<std::u16string> ids) {
  FakeInterface i;
  i.path = std::move(path);
  i.hardwareIds = std::move(ids);
  return i;
}

class HidInterfaceWalk : public FakeSystemTest {
 protected:
  std::vector<HidInterface> Walk() { return WalkHidInterfaces(FakeWindows::SetupApi()); }

  void TearDown() override {
    EXPECT_EQ(fake.OpenSets(), 0) << "the set is destroyed on every way out";
    FakeSystemTest::TearDown();
  }
};

MATCHER_P2(Listed, path, ids, "") { return arg.path == path && arg.hardwareIds == ids; }

using Ids = std::vector<std::string>;

TEST_F(HidInterfaceWalk, NothingPresentListsNothing) {
  EXPECT_THAT(Walk(), IsEmpty());
  ASSERT_EQ(fake.ClassDevsCalls().size(), 1U);
  const ClassDevsCall call = fake.ClassDevsCalls()[0];
  EXPECT_TRUE(call.classGuid && *call.classGuid == platform::win32::kHidInterfaceClass);
  EXPECT_FALSE(call.enumerator);
  EXPECT_FALSE(call.parent);
}

TEST_F(HidInterfaceWalk, ListsEachInterfaceInIndexOrderWithItsIdsAndPath) {
  fake.Plug(Interface(u"\\\\?\\hid#vid_046d&pid_c077#mouse", {u"HID\\VID_046D&PID_C077"}));
  fake.Plug(Interface(u"\\\\?\\hid#vid_04d8&pid_f1c5#first",
                      {u"HID\\VID_04D8&PID_F1C5&REV_0100", u"HID\\VID_04D8&PID_F1C5",
                       u"HID_DEVICE_UP:FF00_U:0001", u"HID_DEVICE"}));
  fake.Plug(Interface(u"\\\\?\\hid#vid_04d8&pid_f1c5#second", {u"HID\\VID_04D8&PID_F1C5"}));
  EXPECT_THAT(Walk(),
              ElementsAre(Listed("\\\\?\\hid#vid_046d&pid_c077#mouse",
                                 Ids{"HID\\VID_046D&PID_C077"}),
                          Listed("\\\\?\\hid#vid_04d8&pid_f1c5#first",
                                 Ids{"HID\\VID_04D8&PID_F1C5&REV_0100", "HID\\VID_04D8&PID_F1C5",
                                     "HID_DEVICE_UP:FF00_U:0001", "HID_DEVICE"}),
                          Listed("\\\\?\\hid#vid_04d8&pid_f1c5#second",
                                 Ids{"HID\\VID_04D8&PID_F1C5"})));
}

TEST_F(HidInterfaceWalk, AnInterfaceThatIsGoneIsNotListed) {
  FakeInterface gone = Interface(u"gone", {u"HID\\VID_04D8&PID_F1C5"});
  gone.present = false;
  fake.Plug(gone);
  fake.Plug(Interface(u"here", {u"HID\\VID_04D8&PID_F1C5"}));
  EXPECT_THAT(Walk(), ElementsAre(Listed("here", Ids{"HID\\VID_04D8&PID_F1C5"})));
}

// A device that stays listed after its interface has gone (Wine 8 after an unplug) shifts the
// device indices against the interface indices: each interface still gets its own device's IDs,
// so the mouse's path never carries the bridge's IDs.
TEST_F(HidInterfaceWalk, EachInterfaceGetsItsOwnDevicesIdsWhenTheIndicesDoNotPair) {
  FakeInterface stale = Interface(u"bridge", {u"HID\\VID_04D8&PID_F1C5"});
  stale.interfaceGone = true;
  fake.Plug(stale);
  fake.Plug(Interface(u"mouse", {u"HID\\VID_046D&PID_C077"}));
  EXPECT_THAT(Walk(), ElementsAre(Listed("mouse", Ids{"HID\\VID_046D&PID_C077"})));
}

// The hardware-ID property as SetupAPI may hand it out; the walk reads it from a zero-filled
// buffer of the size the size call reported, never beyond it.
struct PropertyCase {
  const char* name;
  std::optional<std::vector<std::uint8_t>> raw;  // else the IDs {"HID\VID_04D8", "HID_DEVICE"}
  std::optional<platform::win32::DWORD> reportedSize;
  bool unreadable;
  Ids expected;
};

// Printed as its name, so that the test names stay the same from build to build.
[[maybe_unused]] void PrintTo(const PropertyCase& c, std::ostream* out) { *out << c.name; }

std::vector<std::uint8_t> Wide(std::u16string_view text) {
  std::vector<std::uint8_t> bytes;
  for (char16_t c : text) {
    bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  return bytes;
}

std::vector<std::uint8_t> OddLength() {
  auto bytes = Wide(u"HID");
  bytes.push_back('_');
  return bytes;
}

class HardwareIdProperty : public HidInterfaceWalk,
                           public ::testing::WithParamInterface<PropertyCase> {};

TEST_P(HardwareIdProperty, GivesTheIdsTheBufferHolds) {
  const PropertyCase& c = GetParam();
  FakeInterface i = Interface(u"path", {u"HID\\VID_04D8", u"HID_DEVICE"});
  i.rawHardwareIds = c.raw;
  i.reportedHardwareIdSize = c.reportedSize;
  i.hardwareIdsUnreadable = c.unreadable;
  fake.Plug(i);
  EXPECT_THAT(Walk(), ElementsAre(Listed("path", c.expected)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HardwareIdProperty,
    ::testing::Values(
        PropertyCase{"AsItIs", std::nullopt, std::nullopt, false, {"HID\\VID_04D8", "HID_DEVICE"}},
        PropertyCase{"OddLength", OddLength(), std::nullopt, false, {"HID"}},
        PropertyCase{"WithoutNul", Wide(u"HID"), std::nullopt, false, {"HID"}},
        PropertyCase{"Empty", std::vector<std::uint8_t>{}, std::nullopt, false, {}},
        PropertyCase{"EmptyFirstString", Wide(std::u16string(u"\0HID\0\0", 6)), std::nullopt,
                     false, {}},
        PropertyCase{"SizeReplyTooSmall", std::nullopt, 7, false, {"HID"}},
        PropertyCase{"SizeReplyOneByte", std::nullopt, 1, false, {}},
        PropertyCase{"SizeReplyZero", std::nullopt, 0, false, {}},
        PropertyCase{"SizeReplyTooLarge", std::nullopt, 200, false,
                     {"HID\\VID_04D8", "HID_DEVICE"}},
        PropertyCase{"Unreadable", std::nullopt, std::nullopt, true, {}}),
    [](const auto& p) { return std::string(p.param.name); });

// The detail record: a buffer of at least its fixed part, the path read from byte 4 within it.
struct DetailCase {
  const char* name;
  std::optional<platform::win32::DWORD> reportedSize;
  bool fillFails;
  const char* expected;
};

// Printed as its name, so that the test names stay the same from build to build.
[[maybe_unused]] void PrintTo(const DetailCase& c, std::ostream* out) { *out << c.name; }

constexpr char kDetailPath[] = R"(\\?\hid#vid_04d8&pid_f1c5#7&1234)";

class DetailRecord : public HidInterfaceWalk, public ::testing::WithParamInterface<DetailCase> {};

TEST_P(DetailRecord, GivesThePathItHolds) {
  const DetailCase& c = GetParam();
  FakeInterface i = Interface(uR"(\\?\hid#vid_04d8&pid_f1c5#7&1234)", {u"HID\\VID_04D8"});
  i.reportedDetailSize = c.reportedSize;
  i.detailFillFails = c.fillFails;
  fake.Plug(i);
  EXPECT_THAT(Walk(), ElementsAre(Listed(c.expected, Ids{"HID\\VID_04D8"})));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DetailRecord,
    ::testing::Values(DetailCase{"AsItIs", std::nullopt, false, kDetailPath},
                      DetailCase{"SizeReplyLarger", 400, false, kDetailPath},
                      // Filled or not, a record too small for the path gives no path.
                      DetailCase{"SizeReplyTooSmall", 20, false, ""},
                      DetailCase{"SizeReplyBelowTheFixedPart", 2, false, ""},
                      DetailCase{"SizeReplyZero", 0, false, ""},
                      // Listed, with nothing that an open could be misled by.
                      DetailCase{"FillFails", std::nullopt, true, ""}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(HidInterfaceWalk, AListWithoutEndStopsAtThePassLimit) {
  fake.ListWithoutEnd(Interface(u"again", {u"HID\\VID_1234"}));
  EXPECT_EQ(WalkHidInterfaces(FakeWindows::SetupApi(), 5).size(), 5U);
  EXPECT_EQ(platform::win32::kPassLimit, 10'000'000U);
}

// Where a bridge is plugged and its serial, for the one interface asked about: the location
// from the same walk, the serial from a handle opened without access and closed again.
TEST_F(HidInterfaceWalk, TheIdentityOfOneInterface) {
  FakeInterface mouse = Interface(u"\\\\?\\hid#vid_046d&pid_c077#1", {u"HID\\VID_046D&PID_C077"});
  mouse.location = u"Port_#0001.Hub_#0001";
  mouse.serialNumber = u"M1";
  fake.Plug(mouse);
  FakeInterface bridge = Interface(u"\\\\?\\hid#vid_04d8&pid_f1c5#7&1a2b", {u"HID\\VID_04D8&PID_F1C5"});
  bridge.location = u"Port_#0002.Hub_#0001";
  bridge.serialNumber = u"VX\u00C70042";
  fake.Plug(bridge);
  FakeInterface plain = Interface(u"\\\\?\\hid#vid_04d8&pid_f1c5#9&ffff", {u"HID\\VID_04D8&PID_F1C5"});
  fake.Plug(plain);
  const auto identify = [](const std::string& path) {
    return platform::win32::IdentifyHidInterface(FakeWindows::SetupApi(), FakeWindows::Kernel32(), FakeWindows::Hid(),
                                                 path);
  };
  // Windows paths are compared without regard to case.
  const auto found = identify("\\\\?\\HID#VID_04D8&PID_F1C5#7&1A2B");
  EXPECT_EQ(found.location, "Port_#0002.Hub_#0001");
  EXPECT_EQ(found.serialNumber, "VX\xC3\x87" "0042");
  const auto calls = fake.CreateFileCalls();
  ASSERT_EQ(calls.size(), 1U);
  EXPECT_EQ(calls[0].access, 0U) << "a query, which works while another program has the device open";
  EXPECT_EQ(calls[0].share, w::FILE_SHARE_READ | w::FILE_SHARE_WRITE);
  EXPECT_EQ(fake.OpenFiles(), 0) << "closed again";

  const auto none = identify("\\\\?\\hid#vid_04d8&pid_f1c5#9&ffff");
  EXPECT_EQ(none.location, "");
  EXPECT_EQ(none.serialNumber, "") << "a device without a serial string";
  const auto missing = identify("\\\\?\\hid#nowhere");
  EXPECT_EQ(missing.location, "");
  EXPECT_EQ(missing.serialNumber, "");
  EXPECT_EQ(fake.OpenFiles(), 0);
}

}  // namespace
}  // namespace VexoLib::testing
