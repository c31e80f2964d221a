// The bridges listed and examined: each interface that Init's match takes, in the system's order,
// and for each the decision that Init itself reaches when that bridge is the one it finds.
#include <functional>
#include <string>

#include "SimFixture.h"
#include "vexolib/BridgeSurvey.h"

namespace VexoLib::testing {
namespace {

using Vexo = std::shared_ptr<emulator::VexoBridge>;

// Compares what the survey says of a bridge with what Init decides about the same one. Each Kind
// holds a way to set up the bridge model and the values expected from it; EachKind plugs that
// bridge in and puts it through ListBridges, ExamineBridge and Init in turn, which must agree. The
// Survey tests then cover what one bridge cannot show: matching and order among several
// interfaces, a path that is not listed, and an enumeration that fails.
struct Kind {
  std::string name;
  std::function<void(emulator::VexoBridge&)> setUp;
  // Kept apart from setUp because a claim needs the interface's id, which exists only once the
  // bridge is plugged in.
  bool heldByAnotherProcess = false;
  BridgeState state;
  std::int32_t lastError;
  // Tells apart the rows that share NoAnswer and last error 6: 1 for a silent bridge, 4 for a read
  // that fails at once, 0 for an answer with another code.
  std::int32_t queryError;
  std::string version;
  // Stays -1, with an empty version, when no valid answer came; a bridge in another run mode did
  // answer, so both are known.
  std::int32_t runMode;
};
void PrintTo(const Kind& k, std::ostream* os) { *os << k.name; }

const Kind kKinds[] = {
    {"Attached", [](emulator::VexoBridge&) {}, false, BridgeState::Attached, 0, 0, "2.0.10.7", 0},
    {"OtherRunMode", [](emulator::VexoBridge& v) { v.settings.runMode = 3; }, false,
     BridgeState::OtherRunMode, 6, 0, "2.0.10.7", 3},
    {"CannotOpenForReading", [](emulator::VexoBridge& v) { v.transport.refuseOpenForReading = true; },
     false, BridgeState::CannotOpen, 2, 0, "", -1},
    {"InUse", [](emulator::VexoBridge&) {}, true, BridgeState::InUse, 2, 0, "", -1},
    {"Silent", [](emulator::VexoBridge& v) { v.settings.silent = true; }, false,
     BridgeState::NoAnswer, 6, 1, "", -1},
    {"ReadFailsAtOnce", [](emulator::VexoBridge& v) { v.transport.readError = 31; }, false,
     BridgeState::NoAnswer, 6, 4, "", -1},
    {"AnswersWithAnotherCode", [](emulator::VexoBridge& v) { v.settings.answerCode = 0xCD; }, false,
     BridgeState::NoAnswer, 6, 0, "", -1},
};

class EachKind : public SimTest, public ::testing::WithParamInterface<Kind> {
 protected:
  void SetUp() override {
    // Set before the row's own setUp, which may then change any setting.
    vexo->settings.version = {2, 0, 10, 7};
    GetParam().setUp(*vexo);
  }
  sim::World::InterfaceId Plug(const std::string& path) {
    const auto id = world.Plug(sim::VexoInterface(vexo, path));
    if (GetParam().heldByAnotherProcess) world.ClaimForAnotherProcess(id, true);
    return id;
  }
};

TEST_P(EachKind, TheSurveySaysWhatInitDecides) {
  const Kind& k = GetParam();
  Plug("bridge");
  const std::vector<BridgeInfo> listed = ListBridges(kVexoDeviceId);
  ASSERT_EQ(listed.size(), 1U);
  const BridgeInfo& b = listed[0];
  EXPECT_EQ(b.path, "bridge");
  EXPECT_EQ(b.hardwareId, "HID\\VID_04D8&PID_F1C5&REV_0100");
  EXPECT_EQ(b.state, k.state);
  EXPECT_EQ(b.lastError, k.lastError);
  EXPECT_EQ(b.queryError, k.queryError);
  EXPECT_EQ(b.firmwareVersion, k.version);
  EXPECT_EQ(b.runMode, k.runMode);
  const auto sentBySurvey = vexo->Received().size();
  // The conditional operator binds last, so both comparisons together choose 0 or 1: a bridge that
  // could not be opened was sent nothing, each other one a single query.
  EXPECT_EQ(sentBySurvey, k.state == BridgeState::CannotOpen || k.state == BridgeState::InUse ? 0U : 1U);

  const BridgeInfo examined = ExamineBridge("bridge");
  EXPECT_EQ(examined.state, b.state);
  EXPECT_EQ(examined.hardwareId, b.hardwareId);
  EXPECT_EQ(examined.firmwareVersion, b.firmwareVersion);

  VexoDevice device;
  EXPECT_EQ(device.Init(kVexoDeviceId, nullptr), k.state == BridgeState::Attached);
  // Separates the two rows that share last error 2: in use, and refused when opened for reading.
  EXPECT_EQ(device.IsDeviceInUse(), k.state == BridgeState::InUse);
  EXPECT_EQ(device.FirmwareVersion(), k.version);
  EXPECT_EQ(device.DeviceLastError(), k.lastError);
  // Counted before Final, so Init itself must leave no device open, even when it has attached the
  // bridge.
  EXPECT_EQ(world.OpenDevices(), 0);
  device.Final();
}

INSTANTIATE_TEST_SUITE_P(Kinds, EachKind, ::testing::ValuesIn(kKinds),
                         [](const auto& p) { return p.param.name; });

class Survey : public SimTest {};

// Among other HID devices and a second bridge: the matching interfaces in the system's order,
// matched as discovery matches (first hardware ID only, without regard to case).
TEST_F(Survey, ListsTheMatchingInterfacesInTheSystemsOrder) {
  auto second = std::make_shared<emulator::VexoBridge>();
  // Any run mode but 0 makes Init refuse this bridge, which the end of the test relies on.
  second->settings.runMode = 1;
  second->settings.version = {9, 8, 7, 6};
  world.Plug(sim::OtherHidInterface("046DC077", "mouse"));
  world.Plug(sim::VexoInterface(vexo, "first"));
  world.Plug(sim::OtherHidInterface("04D8F1C6", "sibling"));
  auto secondId = sim::VexoInterface(second, "second");
  // Matches in spite of its lower case, and is reported below as it is spelled here.
  secondId.hardwareIds.front() = "hid\\vid_04d8&pid_f1c5&rev_0200";
  world.Plug(secondId);
  auto laterId = sim::VexoInterface(vexo, "bridge-id-second");
  // The matching ID comes second, so this interface must not be listed.
  laterId.hardwareIds = {"HID\\VID_1234&PID_0001", "HID\\VID_04D8&PID_F1C5"};
  world.Plug(laterId);

  const std::vector<BridgeInfo> found = FindBridges("VID_04D8&PID_F1C5");
  ASSERT_EQ(found.size(), 2U);
  EXPECT_EQ(found[0].path, "first");
  EXPECT_EQ(found[1].path, "second");
  EXPECT_EQ(found[1].hardwareId, "hid\\vid_04d8&pid_f1c5&rev_0200");
  EXPECT_TRUE(vexo->Received().empty() && second->Received().empty()) << "finding sends nothing";

  const std::vector<BridgeInfo> listed = ListBridges(kVexoDeviceId);
  ASSERT_EQ(listed.size(), 2U);
  EXPECT_EQ(listed[0].state, BridgeState::Attached);
  // The model's version when a test sets none, as this fixture does not.
  EXPECT_EQ(listed[0].firmwareVersion, "1.0.0.0");
  EXPECT_EQ(listed[1].state, BridgeState::OtherRunMode);
  EXPECT_EQ(listed[1].firmwareVersion, "9.8.7.6");
  EXPECT_EQ(listed[1].runMode, 1);

  // Init takes the first of them.
  VexoDevice device;
  // Success shows that the first was taken: the second, in run mode 1, would have been refused.
  EXPECT_TRUE(device.Init(kVexoDeviceId, nullptr));
  device.Final();

  // Two other HID devices and three Vexo interfaces, the one with the late ID included.
  EXPECT_EQ(FindBridges("").size(), 5U) << "the empty identifier matches every interface";
}

TEST_F(Survey, APathThatIsNotListedCannotBeOpened) {
  world.PlugVexo(vexo);
  const BridgeInfo b = ExamineBridge("no-such-path");
  EXPECT_EQ(b.path, "no-such-path");
  EXPECT_EQ(b.hardwareId, "");
  EXPECT_EQ(b.state, BridgeState::CannotOpen);
  // The bridge that is plugged in gets no query in place of the missing one.
  EXPECT_TRUE(vexo->Received().empty());
}

TEST_F(Survey, AnEnumerationThatFailsReachesTheCaller) {
  // The world keeps the exception and raises it when the interfaces are enumerated; ListBridges
  // must let it through rather than return an empty list.
  world.SetEnumerationError(std::make_exception_ptr(platform::BindingError("no SetupAPI")));
  EXPECT_THROW(ListBridges(kVexoDeviceId), std::exception);
  EXPECT_TRUE(world.MessageBoxes().empty()) << "no message box: the caller tells";
}

}  // namespace
}  // namespace VexoLib::testing
