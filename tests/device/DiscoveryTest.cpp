// Discovery: the first hardware ID of each interface, compared without regard to case, and the
// path of the first match the system lists. (How a system lists interfaces and what it does with
// odd sizes is the backends' concern, tested with each of them.)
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
    return {found, record ? *record : "<none>"};
  }

  sim::InterfaceSpec WithIds(std::vector<std::string> ids, std::string path) {
    sim::InterfaceSpec spec = sim::VexoInterface(vexo, std::move(path));
    spec.hardwareIds = std::move(ids);
    return spec;
  }

  VexoDevice device;
};

TEST_F(Discovery, NoHidInterfaceFindsNothing) {
  EXPECT_EQ(Search(kVexoDeviceId), std::make_pair(0, std::string("<none>")));
}

TEST_F(Discovery, MatchesWithoutRegardToCaseOnEitherSide) {
  world.Plug(WithIds({"hid\\vid_04d8&pid_f1c5&rev_0100"}, "lower"));
  EXPECT_EQ(Search("VID_04D8&PID_F1C5"), std::make_pair(1, std::string("lower")));
  EXPECT_EQ(Search("Vid_04d8&Pid_f1c5"), std::make_pair(1, std::string("lower")));
}

TEST_F(Discovery, CaseIsIgnoredBeyondBasicLatinToo) {
  world.Plug(WithIds({"HID\\VID_04D8&PID_F1C5&ÄÖ_ΣΩ_ЖЯ"}, "wide"));
  EXPECT_EQ(Search("äö_σω_жя").first, 1);
  EXPECT_EQ(Search("ÄÖ_ΣΩ_ЖЯ").first, 1);
}

TEST_F(Discovery, LooksAtTheFirstHardwareIdOnly) {
  world.Plug(WithIds({"HID\\VID_1234&PID_0001", "HID\\VID_04D8&PID_F1C5"}, "second-id"));
  EXPECT_EQ(Search(kVexoDeviceId).first, 0);
}

TEST_F(Discovery, EmptyIdentifierMatchesTheFirstInterface) {
  world.Plug(sim::OtherHidInterface("046DC077", "mouse"));
  world.PlugVexo(vexo);
  EXPECT_EQ(Search(""), std::make_pair(1, std::string("mouse")));
}

TEST_F(Discovery, TheFirstMatchListedWinsAmongOtherDevices) {
  world.Plug(sim::OtherHidInterface("046DC077", "mouse"));
  world.Plug(sim::OtherHidInterface("04D8F1C6", "sibling"));
  world.Plug(sim::VexoInterface(vexo, "first"));
  world.Plug(sim::VexoInterface(vexo, "second"));
  EXPECT_EQ(Search(kVexoDeviceId), std::make_pair(1, std::string("first")));
}

TEST_F(Discovery, AnInterfaceWithoutAPathStillCountsAsFound) {
  auto spec = sim::VexoInterface(vexo, "unknown");
  spec.pathUnknown = true;
  world.Plug(spec);
  EXPECT_EQ(Search(kVexoDeviceId), std::make_pair(1, std::string("")));
  // Such a path cannot be opened, so Init judges the device unusable.
  VexoDevice other;
  EXPECT_FALSE(other.Init(kVexoDeviceId, nullptr));
  EXPECT_EQ(other.DeviceLastError(), kCannotOpen);
}

TEST_F(Discovery, AnInterfaceWithoutHardwareIdsMatchesOnlyTheEmptyIdentifier) {
  auto spec = sim::VexoInterface(vexo, "unreadable");
  spec.hardwareIdsUnknown = true;
  world.Plug(spec);
  EXPECT_EQ(Search(kVexoDeviceId).first, 0);
  EXPECT_EQ(Search("").first, 1) << "an empty ID still contains the empty identifier";
}

TEST_F(Discovery, AnEnumerationThatFailsShowsItsMessageAndFindsNothing) {
  world.PlugVexo(vexo);
  world.SetEnumerationError(std::make_exception_ptr(
      platform::BindingError("The function SetupDiGetDeviceRegistryPropertyW could not be found.")));
  EXPECT_EQ(Search(kVexoDeviceId), std::make_pair(0, std::string("<none>")));
  EXPECT_EQ(world.MessageBoxes(), std::vector<std::string>{
                                      "The function SetupDiGetDeviceRegistryPropertyW could not be found."});
}

TEST_F(Discovery, AReplacedRecordStaysValidForItsHolder) {
  world.Plug(sim::VexoInterface(vexo, "old"));
  ASSERT_EQ(Search(kVexoDeviceId).first, 1);
  const auto held = Fields(device).DetailedInterfaceDataStructure;
  world.Plug(sim::VexoInterface(vexo, "new"));
  ASSERT_EQ(Search(kVexoDeviceId).first, 1);
  EXPECT_EQ(*held, "old");
}

}  // namespace
}  // namespace VexoLib::testing
