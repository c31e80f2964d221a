// One update at a time per bridge: a programming run holds the bridge against other processes
// for as long as it lasts, and while another process's run holds it this object touches
// nothing: Init and DeviceChange find it busy, exchanges fail at once, a run starts nothing.
#include "ProgrammingFixture.h"

namespace VexoLib::testing {
namespace {

class OneUpdateAtATime : public SimTest {
 protected:
  VexoDevice device;
};

TEST_F(OneUpdateAtATime, WhileAnotherProcessHoldsTheBridgeNothingTouchesIt) {
  const auto id = world.PlugVexo(vexo);
  world.ClaimForAnotherProcess(id, true);
  EXPECT_FALSE(device.Init(kVexoDeviceId, nullptr));
  EXPECT_EQ(device.DeviceLastError(), kCannotOpen) << "cannot open";
  EXPECT_TRUE(device.IsDeviceInUse());

  // Found busy by a device-change message: unusable, as a device that does not open.
  device.DeviceChange();
  auto& d = Fields(device);
  EXPECT_EQ(d.AttachedState, 0);
  EXPECT_EQ(d.AttachedButBroken, 1);
  EXPECT_EQ(d.DevLastErr, kUnusable);
  EXPECT_TRUE(device.IsDeviceInUse());

  // Exchanges and a run, as a host might try them anyway; the worker stopped, so that the
  // outcome fields keep what the runs stored.
  d.SysManager->CancelAsync();
  world.Sleep(200);
  d.RunMode = 0;
  d.DetailedInterfaceDataStructure = std::make_shared<const std::string>(sim::VexoInterface(vexo).devicePath);
  EXPECT_EQ(device.WriteRequest(true), kStarted);
  EXPECT_EQ(d.WriteRequestThreadResults, kWriteFailed);
  EXPECT_EQ(device.ReadRequest(true), kStarted);
  EXPECT_EQ(d.ReadRequestThreadResults, kRequestNotSent);
  world.ClearDebugOutput();
  EXPECT_EQ(device.TiloProgram(true), kNotCompleted);
  EXPECT_EQ(world.DebugOutput(), (std::vector<std::string>{"\nUPDATE STARTED\n", "\nUPDATE FAILED\n"}));
  EXPECT_TRUE(vexo->Received().empty()) << "not one report reached the bridge";

  // Once the other run has ended, the bridge is this object's again.
  world.ClaimForAnotherProcess(id, false);
  device.DeviceChange();
  EXPECT_EQ(d.AttachedState, 1);
  EXPECT_FALSE(device.IsDeviceInUse());
}

TEST_F(OneUpdateAtATime, ARunHoldsTheBridgeUntilItEndsAndItsOwnProcessGoesOn) {
  const auto id = world.PlugVexo(vexo);
  ASSERT_TRUE(device.Init(kVexoDeviceId, nullptr));
  ASSERT_TRUE(device.OpenTiloHEXFile(HexCode::Lines));
  EXPECT_FALSE(world.ClaimedByThisProcess(id));
  ASSERT_EQ(device.TiloProgram(false), kStarted);
  world.Sleep(6000);  // erasing
  EXPECT_TRUE(world.ClaimedByThisProcess(id));
  // This process's own opens are not held up by its own run.
  EXPECT_EQ(TestOpen(Fields(device).DetailedInterfaceDataStructure), platform::HidOpenError::None);
  world.Sleep(60000);
  EXPECT_EQ(vexo->Unit().PacketsProgrammed(), 725U);
  EXPECT_FALSE(world.ClaimedByThisProcess(id)) << "let go at the run's end";
}

// Two programs started together both find the bridge free at Init; the one whose run comes
// second finds it taken and says why, having sent nothing.
TEST_F(OneUpdateAtATime, ARunThatFindsTheBridgeTakenSinceInitFailsAndTellsItInUse) {
  const auto id = world.PlugVexo(vexo);
  ASSERT_TRUE(device.Init(kVexoDeviceId, nullptr));
  ASSERT_FALSE(device.IsDeviceInUse());
  ASSERT_TRUE(device.OpenTiloHEXFile(HexCode::Lines));
  const std::size_t queried = vexo->Received().size();
  world.ClaimForAnotherProcess(id, true);
  world.ClearDebugOutput();
  EXPECT_EQ(device.TiloProgram(true), kNotCompleted);
  EXPECT_EQ(world.DebugOutput(), (std::vector<std::string>{"\nUPDATE STARTED\n", "\nUPDATE FAILED\n"}));
  EXPECT_TRUE(device.IsDeviceInUse());
  EXPECT_EQ(vexo->Received().size(), queried) << "nothing sent after Init's query";
}

}  // namespace
}  // namespace VexoLib::testing
