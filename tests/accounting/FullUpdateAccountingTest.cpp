// The console's whole road through the library against the emulated device, then an account
// of what is left: every file handle, event and device information set the library opened is
// closed once the device object is gone, whichever way the update ended.
#include "HexCode.h"
#include "SimFixture.h"
#include "TiloUnit.h"

namespace VexoLib::testing {
namespace {

class FullUpdate : public SimTest {
 protected:
  // The console program's calls, in its order; the device object ends with the block.
  std::int32_t Update() {
    VexoDevice device;
    if (!device.Init(kVexoDeviceId, nullptr)) {
      device.Final();
      return 99;
    }
    EXPECT_TRUE(device.OpenTiloHEXFile(HexCode::Lines));
    const std::int32_t result = device.TiloProgram(true);
    device.Final();
    return result;
  }

  void ExpectNothingLeftOpen() {
    EXPECT_EQ(world.OpenDevices(), 0);
    EXPECT_EQ(world.OpenEvents(), 0);
  }
};

TEST_F(FullUpdate, CompletesAndLeavesNothingOpen) {
  world.PlugVexo(vexo);
  EXPECT_EQ(Update(), 0);
  EXPECT_EQ(vexo->Unit().PacketsProgrammed(), 725U);
  ExpectNothingLeftOpen();
}

TEST_F(FullUpdate, AFailedRunLeavesNothingOpen) {
  vexo->Unit().faults.silentAtFrame = 100;  // that answer's wait runs out
  world.PlugVexo(vexo);
  EXPECT_EQ(Update(), -1);
  ExpectNothingLeftOpen();
}

TEST_F(FullUpdate, AVanishingUnitLeavesNothingOpen) {
  vexo->Unit().faults.vanishAfterFrames = 50;
  world.PlugVexo(vexo);
  EXPECT_EQ(Update(), -1);
  ExpectNothingLeftOpen();
}

TEST_F(FullUpdate, NoDeviceLeavesNothingOpen) {
  EXPECT_EQ(Update(), 99);
  ExpectNothingLeftOpen();
}

}  // namespace
}  // namespace VexoLib::testing
