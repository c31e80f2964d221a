// InitAt: one of several bridges, chosen by its path. Nothing of another interface is touched,
// and the object keeps to its choice when the bridges come and go.
#include <stdexcept>

#include "HexCode.h"
#include "SimFixture.h"
#include "TiloUnit.h"

namespace VexoLib::testing {
namespace {

// Checks that a device given a path stays with the bridge at that path. SetUp plugs "first" before
// "second", so code that simply took the first match would land on the wrong bridge. The tests
// tell the two apart by what each emulated bridge received and by the path the device has stored.
// secondId lets a test unplug the chosen bridge and later plug it in again.
class ChosenBridge : public SimTest {
 protected:
  void SetUp() override {
    world.Plug(sim::VexoInterface(vexo, "first"));
    secondId = world.Plug(sim::VexoInterface(second, "second"));
  }
  std::shared_ptr<emulator::VexoBridge> second = std::make_shared<emulator::VexoBridge>();
  sim::World::InterfaceId secondId = 0;
  VexoDevice device;
};

TEST_F(ChosenBridge, TheChosenBridgeAloneIsExaminedAndProgrammed) {
  second->settings.version = {2, 1, 0, 0};
  ASSERT_TRUE(device.InitAt(kVexoDeviceId, "second", nullptr));
  EXPECT_EQ(device.FirmwareVersion(), "2.1.0.0");
  ASSERT_TRUE(device.OpenTiloHEXFile(HexCode::Lines));
  ASSERT_EQ(device.TiloProgram(true), kStarted);
  EXPECT_EQ(second->Unit().PacketsProgrammed(), 725U);
  EXPECT_TRUE(vexo->Received().empty()) << "the first bridge, which Init would take, is not touched";
}

TEST_F(ChosenBridge, APathThatIsNotAMatchingBridgeIsNotFoundAndNotTouched) {
  auto mouse = std::make_shared<emulator::VexoBridge>();
  world.Plug([&] {
    auto spec = sim::OtherHidInterface("046DC077", "mouse");
    // An emulated bridge sits behind the identifier that does not match, so opening it by path
    // alone would show up in what it received.
    spec.device = mouse;
    return spec;
  }());
  for (const std::string path : {"mouse", "nowhere"}) {
    EXPECT_FALSE(device.InitAt(kVexoDeviceId, path, nullptr)) << path;
    EXPECT_EQ(device.DeviceLastError(), kNoError) << path << ": not found";
    // Init starts the worker even when it finds nothing, and starting it again without Final
    // raises an error, so each path needs its own Final.
    device.Final();
  }
  EXPECT_TRUE(mouse->Received().empty());
  EXPECT_TRUE(vexo->Received().empty());
  EXPECT_TRUE(second->Received().empty());
  EXPECT_THROW(device.InitAt(kVexoDeviceId, "", nullptr), std::invalid_argument);
}

TEST_F(ChosenBridge, DeviceChangeKeepsToTheChoiceAndInitForgetsIt) {
  ASSERT_TRUE(device.InitAt(kVexoDeviceId, "second", nullptr));
  world.Unplug(secondId);
  device.DeviceChange();
  EXPECT_EQ(Fields(device).AttachedState, 0)
      << "the first bridge does not stand in for the chosen one";
  world.Plug(sim::VexoInterface(second, "second"));
  device.DeviceChange();
  EXPECT_EQ(Fields(device).AttachedState, 1);
  EXPECT_EQ(*Fields(device).DetailedInterfaceDataStructure, "second");

  // Init is given no path, so it takes the first match listed, although "second" is plugged in
  // too.
  device.Final();
  ASSERT_TRUE(device.Init(kVexoDeviceId, nullptr));
  EXPECT_EQ(*Fields(device).DetailedInterfaceDataStructure, "first");
}

}  // namespace
}  // namespace VexoLib::testing
