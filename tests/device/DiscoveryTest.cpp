// Discovery: the first hardware ID of each interface, compared without regard to case, and
// the detail record of the lowest matching index, read within the sizes the platform gives.
#include "../../vexolib/platform/Utf16.h"
#include "SimFixture.h"

namespace VexoLib::testing {
namespace {

class Discovery : public SimTest {
 protected:
  // Runs the search for `id`; returns its result and the path it stored.
  std::pair<std::int32_t, std::string> Search(const std::string& id) {
    auto& d = Fields(device);
    d.device_id = id;
    const auto found = CheckIfPresentAndGetUSBDevicePath(d);
    const auto& record = d.DetailedInterfaceDataStructure;
    return {found, record ? platform::Utf16ToUtf8(record->DevicePath()) : "<none>"};
  }

  sim::InterfaceSpec WithIds(std::vector<std::u16string> ids, std::u16string path) {
    sim::InterfaceSpec spec = sim::VexoInterface(vexo, std::move(path));
    spec.hardwareIds = std::move(ids);
    return spec;
  }

  VexoDevice device;
};

TEST_F(Discovery, NoHidInterfaceFindsNothing) {
  EXPECT_EQ(Search(kVexoDeviceId), std::make_pair(0, std::string("<none>")));
  EXPECT_EQ(world.OpenDeviceInfoSets(), 0);
}

TEST_F(Discovery, MatchesWithoutRegardToCaseOnEitherSide) {
  world.Plug(WithIds({u"hid\\vid_04d8&pid_f1c5&rev_0100"}, u"lower"));
  EXPECT_EQ(Search("VID_04D8&PID_F1C5"), std::make_pair(1, std::string("lower")));
  EXPECT_EQ(Search("Vid_04d8&Pid_f1c5"), std::make_pair(1, std::string("lower")));
}

TEST_F(Discovery, LooksAtTheFirstHardwareIdOnly) {
  world.Plug(WithIds({u"HID\\VID_1234&PID_0001", u"HID\\VID_04D8&PID_F1C5"}, u"second-id"));
  EXPECT_EQ(Search(kVexoDeviceId).first, 0);
}

TEST_F(Discovery, EmptyIdentifierMatchesTheFirstInterface) {
  world.Plug(sim::OtherHidInterface(u"046DC077", u"mouse"));
  world.PlugVexo(vexo);
  EXPECT_EQ(Search(""), std::make_pair(1, std::string("mouse")));
}

TEST_F(Discovery, LowestMatchingIndexWinsAmongOtherDevices) {
  world.Plug(sim::OtherHidInterface(u"046DC077", u"mouse"));
  world.Plug(sim::OtherHidInterface(u"04D8F1C6", u"sibling"));
  world.Plug(sim::VexoInterface(vexo, u"first"));
  world.Plug(sim::VexoInterface(vexo, u"second"));
  EXPECT_EQ(Search(kVexoDeviceId), std::make_pair(1, std::string("first")));
}

TEST_F(Discovery, AFailedFillStillCountsAsFoundWithAnEmptyPath) {
  auto spec = sim::VexoInterface(vexo, u"unfilled");
  spec.detailFillFails = true;
  world.Plug(spec);
  EXPECT_EQ(Search(kVexoDeviceId), std::make_pair(1, std::string("")));
  // Such a path cannot be opened, so Init judges the device unusable.
  VexoDevice other;
  EXPECT_FALSE(other.Init(kVexoDeviceId, nullptr));
  EXPECT_EQ(other.DeviceLastError(), 2);
}

TEST_F(Discovery, AnUnreadableHardwareIdMatchesNothing) {
  auto spec = sim::VexoInterface(vexo, u"unreadable");
  spec.hardwareIdUnreadable = true;
  world.Plug(spec);
  EXPECT_EQ(Search(kVexoDeviceId).first, 0);
  EXPECT_EQ(Search("").first, 1) << "an empty ID still contains the empty identifier";
}

TEST_F(Discovery, ReadsNoFurtherThanTheSizesThePlatformReports) {
  // An ID without its NUL, and a size query that claims less than the property holds.
  auto truncated = sim::VexoInterface(vexo, u"truncated");
  truncated.rawHardwareIdProperty = std::vector<std::uint8_t>{'H', 0, 'I', 0, 'D', 0};
  auto shortClaim = sim::VexoInterface(vexo, u"short-claim");
  shortClaim.reportedHardwareIdSize = 7;
  auto tinyDetail = sim::VexoInterface(vexo, u"tiny-detail");
  tinyDetail.reportedDetailSize = 2;
  world.Plug(truncated);
  world.Plug(shortClaim);
  world.Plug(tinyDetail);
  EXPECT_EQ(Search(kVexoDeviceId), std::make_pair(1, std::string("")))
      << "only the last one matches, and its record is too small to be filled";
}

TEST_F(Discovery, AFunctionThatCannotBeBoundShowsAMessageAndFindsNothing) {
  world.PlugVexo(vexo);
  world.SetUnbound({"SetupDiGetDeviceRegistryPropertyW"});
  EXPECT_EQ(Search(kVexoDeviceId), std::make_pair(0, std::string("<none>")));
  ASSERT_EQ(world.MessageBoxes().size(), 1U);
  EXPECT_NE(world.MessageBoxes()[0].find("SetupDiGetDeviceRegistryPropertyW"), std::string::npos);
  EXPECT_EQ(world.OpenDeviceInfoSets(), 0) << "the set is destroyed on the way out";
}

TEST_F(Discovery, AReplacedRecordStaysValidForItsHolder) {
  world.Plug(sim::VexoInterface(vexo, u"old"));
  ASSERT_EQ(Search(kVexoDeviceId).first, 1);
  const auto held = Fields(device).DetailedInterfaceDataStructure;
  world.Plug(sim::VexoInterface(vexo, u"new"));
  ASSERT_EQ(Search(kVexoDeviceId).first, 1);
  EXPECT_EQ(platform::Utf16ToUtf8(held->DevicePath()), "old");
}

}  // namespace
}  // namespace VexoLib::testing
