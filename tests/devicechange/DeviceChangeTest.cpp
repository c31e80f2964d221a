// DeviceChange: its outcome for each situation it can find the device in.
#include "SimFixture.h"

namespace VexoLib::testing {
namespace {

class DeviceChangeCase : public SimTest {
 protected:
  VexoDevice device;
  sim::World::InterfaceId id = 0;
};

struct Outcome {
  const char* name;
  bool presentAtInit;
  void (*change)(sim::World& world, emulator::VexoBridge& vexo, sim::World::InterfaceId id);
  std::int32_t attachedState, attachedButBroken, lastError, runMode;
  bool removal;  // the device-path record was dropped
};
// The test's name in ctest's list: the case's own name.
void PrintTo(const Outcome& c, std::ostream* os) { *os << c.name; }

class DeviceChangeOutcome : public DeviceChangeCase,
                            public ::testing::WithParamInterface<Outcome> {};

constexpr std::int32_t kUnchanged = 9;  // RunMode before the change, where it must stay

TEST_P(DeviceChangeOutcome, FollowsTheTable) {
  const Outcome& o = GetParam();
  if (o.presentAtInit) id = world.PlugVexo(vexo);
  EXPECT_EQ(device.Init(kVexoDeviceId, nullptr), o.presentAtInit);
  auto& d = Fields(device);
  o.change(world, *vexo, id);
  if (!o.presentAtInit) id = world.PlugVexo(vexo);
  d.DevLastErr = 4;  // an error the host has not read yet
  if (o.runMode == kUnchanged) d.RunMode = kUnchanged;
  const auto sent = vexo->Received().size();

  device.DeviceChange();

  EXPECT_EQ(d.AttachedState, o.attachedState);
  EXPECT_EQ(d.AttachedButBroken, o.attachedButBroken);
  EXPECT_EQ(d.DevLastErr, o.lastError);
  EXPECT_EQ(d.RunMode, o.runMode);
  EXPECT_EQ(d.DetailedInterfaceDataStructure == nullptr, o.removal);
  if (o.presentAtInit && o.attachedState == 1) {
    EXPECT_EQ(vexo->Received().size(), sent) << "an attached device is not asked again";
  }
  EXPECT_EQ(world.OpenDevices(), 0);
  EXPECT_TRUE(world.MessageBoxes().empty());
}

void Nothing(sim::World&, emulator::VexoBridge&, sim::World::InterfaceId) {}

const Outcome kOutcomes[] = {
    {"NotFound", true, [](sim::World& w, emulator::VexoBridge&, sim::World::InterfaceId i) { w.Unplug(i); },
     0, 0, 0, -1, true},
    {"AlreadyAttached", true,
     [](sim::World& w, emulator::VexoBridge&, sim::World::InterfaceId) {
       w.Plug(sim::OtherHidInterface("046DC52B", R"(\\?\hid#vid_046d&pid_c52b#1)"));
     },
     1, 0, 0, 0, false},
    {"TestOpenFails", false,
     [](sim::World&, emulator::VexoBridge& v, sim::World::InterfaceId) { v.transport.refuseOpenForReading = true; },
     0, 1, 6, -1, true},
    {"QueryFails", false,
     [](sim::World&, emulator::VexoBridge& v, sim::World::InterfaceId) { v.settings.silent = true; },
     0, 1, 6, kUnchanged, false},
    {"AnotherRunMode", false,
     [](sim::World&, emulator::VexoBridge& v, sim::World::InterfaceId) { v.settings.runMode = 2; },
     0, 1, 6, 2, false},
    {"RunMode0", false, Nothing, 1, 0, 0, 0, false},
};
INSTANTIATE_TEST_SUITE_P(DeviceChange, DeviceChangeOutcome, ::testing::ValuesIn(kOutcomes),
                         [](const auto& p) { return std::string(p.param.name); });

using DeviceChange = DeviceChangeCase;

TEST_F(DeviceChange, RepeatsTheRemovalOnEveryLaterMessage) {
  id = world.PlugVexo(vexo);
  ASSERT_TRUE(device.Init(kVexoDeviceId, nullptr));
  world.Unplug(id);
  for (int i = 0; i < 3; ++i) {
    device.DeviceChange();  // under AddressSanitizer a second release would stop the test
    EXPECT_EQ(Fields(device).RunMode, -1);
    EXPECT_EQ(Fields(device).AttachedState, 0);
  }
}

TEST_F(DeviceChange, TestsAnUnusableDeviceAgainUntilItRunsItsApplication) {
  vexo->settings.runMode = 1;
  world.PlugVexo(vexo);
  EXPECT_FALSE(device.Init(kVexoDeviceId, nullptr));
  auto& d = Fields(device);
  device.DeviceChange();
  EXPECT_EQ(d.AttachedButBroken, 1);
  EXPECT_EQ(device.DeviceLastError(), kUnusable);
  world.Sleep(1);  // the worker waits, the bridge may change
  vexo->settings.runMode = 0;
  device.DeviceChange();
  EXPECT_EQ(d.AttachedState, 1);
  EXPECT_EQ(d.AttachedButBroken, 0);
  EXPECT_EQ(d.RunMode, 0);
  EXPECT_EQ(device.DeviceLastError(), kNoError);
}

// Only a registration that fails is ignored: a system without the call counts as one, any
// other error reaches Init's caller.
TEST_F(DeviceChangeCase, InitIgnoresAFailedRegistrationButNotOtherErrors) {
  world.PlugVexo(vexo);
  world.SetRegistrationError(std::make_exception_ptr(platform::BindingError("no such call")));
  EXPECT_TRUE(device.Init(kVexoDeviceId, nullptr));
  EXPECT_TRUE(world.MessageBoxes().empty());
  world.SetRegistrationError(std::make_exception_ptr(std::bad_alloc()));
  VexoDevice other;
  EXPECT_THROW(other.Init(kVexoDeviceId, nullptr), std::bad_alloc);
}

}  // namespace
}  // namespace VexoLib::testing
