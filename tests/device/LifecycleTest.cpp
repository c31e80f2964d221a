// Construction, the properties, Final, disposal and destruction.
#include <stdexcept>

#include "Codes.h"
#include "SimFixture.h"

namespace VexoLib::testing {
namespace {

using Lifecycle = SimTest;

TEST_F(Lifecycle, ANewObjectHoldsItsStartValues) {
  VexoDevice device;
  auto& d = Fields(device);
  EXPECT_EQ(d.RunMode, 0);
  EXPECT_EQ(d.applicationState, kStateWrite);
  EXPECT_FALSE(device.WR_PACKET());
  EXPECT_FALSE(d.memory);
  EXPECT_EQ(device.PACKET_SIZE(), 64);
  EXPECT_FALSE(d.SysManager->IsBusy()) << "construction starts nothing";
  EXPECT_EQ(world.OpensSoFar(), 0) << "construction touches no device";
}

TEST_F(Lifecycle, InitCreatesTheBuffersAndTheImage) {
  world.PlugVexo(vexo);
  VexoDevice device;
  ASSERT_TRUE(device.Init(kVexoDeviceId, nullptr));
  auto& d = Fields(device);
  EXPECT_EQ(device.DEVICE_ID(), kVexoDeviceId);
  // One byte more than PACKET_SIZE: a HID report buffer starts with the report number, and the 64
  // data bytes follow it.
  EXPECT_EQ(device.WR_PACKET()->size(), 65U);
  EXPECT_EQ(device.RD_PACKET()->size(), 65U);
  ASSERT_TRUE(d.memory);
  EXPECT_EQ(d.memory->region.type(), 1);
  EXPECT_EQ(d.memory->region.start(), 0x2000U);
  EXPECT_EQ(d.memory->region.size(), 0x12000U);
  // The region spans 0x12000 = 73728 addresses and the image holds 2 * 73728 = 147456 bytes, so
  // there are two image bytes to an address.
  ASSERT_EQ(d.ImageSize(), 147456U);
  EXPECT_TRUE(std::all_of(d.memory->image.get(), d.memory->image.get() + d.ImageSize(),
                          [](std::uint8_t b) { return b == 0xFF; }));
  // The two busy states are separate: the worker thread is running, yet the device does not count
  // as busy.
  EXPECT_TRUE(d.SysManager->IsBusy()) << "the worker runs whatever the decision";
  EXPECT_FALSE(device.IsBusy());
}

TEST_F(Lifecycle, WrPacketHoldsTheCallersArrayItself) {
  VexoDevice device;
  device.Init(kVexoDeviceId, nullptr);
  auto mine = std::make_shared<std::vector<std::uint8_t>>(65, 7);
  device.WR_PACKET(mine);
  // Comparing shared pointers compares addresses, so a copy holding the same 65 sevens would fail
  // here.
  EXPECT_EQ(device.WR_PACKET(), mine);
  EXPECT_EQ(device.RD_PACKET(), device.RD_PACKET());
}

TEST_F(Lifecycle, FinalReleasesTheImageOnceAndAlwaysSucceeds) {
  VexoDevice device;
  // No bridge is plugged in, so Init fails, yet it has still created the image and started the
  // worker. Final is therefore needed after a failed Init too.
  EXPECT_FALSE(device.Init(kVexoDeviceId, nullptr));
  EXPECT_TRUE(device.Final());
  EXPECT_FALSE(Fields(device).memory);
  EXPECT_TRUE(device.Final());
  EXPECT_FALSE(device.OpenTiloHEXFile({})) << "after Final there is no image to load into";
  // 200 ms on the simulated clock is one worker pause, kWorkerPauseMs. The worker notices the
  // request to stop only when that pause is over.
  world.Sleep(200);
  EXPECT_FALSE(Fields(device).SysManager->IsBusy()) << "the worker ends after its next pause";
}

TEST_F(Lifecycle, ALoadsParseErrorIsOneLineOnStandardOutput) {
  VexoDevice device;
  device.Init(kVexoDeviceId, nullptr);
  // An address record and the end record, both well formed. The first one's bytes add up to 02 +
  // 04 = 06, and its checksum is 0x100 - 0x06 = 0xFA, accepted here in lower case.
  const std::vector<std::string> good = {":020000040000fa", ":00000001FF"};
  ::testing::internal::CaptureStdout();
  EXPECT_TRUE(device.OpenTiloHEXFile(good));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  // The second line has "zz" where hex digits belong. The load must return false and print the
  // error, not throw it.
  const std::vector<std::string> bad = {":020000040000fa", ":02000004zz00fa", ":00000001FF"};
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(device.OpenTiloHEXFile(bad));
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  EXPECT_GT(out.size(), 1U) << "the line holds the error's text";
}

TEST_F(Lifecycle, DisposalReleasesNothing) {
  world.PlugVexo(vexo);
  Container container;
  VexoDevice device(container);
  EXPECT_EQ(device.Container(), &container);
  EXPECT_EQ(device.ParentControl(), nullptr);
  ASSERT_TRUE(device.Init(kVexoDeviceId, nullptr));
  // Neither the container's disposal nor the device's own may free the image or the buffers. The
  // image goes with Final.
  container.Dispose();
  device.Dispose();
  EXPECT_TRUE(Fields(device).memory);
  EXPECT_TRUE(device.WR_PACKET());
}

TEST_F(Lifecycle, ASecondInitWhileTheWorkerRunsRaisesTheWorkersError) {
  VexoDevice device;
  device.Init(kVexoDeviceId, nullptr);
  // Final was not called in between, so the worker is still running and refuses a second start.
  EXPECT_THROW(device.Init(kVexoDeviceId, nullptr), std::logic_error);
}

TEST_F(Lifecycle, ASecondInitAfterTheWorkerEndedStartsItAgain) {
  VexoDevice device;
  device.Init(kVexoDeviceId, nullptr);
  device.Final();
  // Twice the worker's 200 ms pause, so it has ended before the next Init.
  world.Sleep(400);
  world.PlugVexo(vexo);
  EXPECT_TRUE(device.Init(kVexoDeviceId, nullptr));
}

// Final asks the worker to stop and returns before it has; the next Init waits for it rather
// than finding it busy. Cycle after cycle leaves one worker, one timer and nothing else behind.
TEST_F(Lifecycle, InitAfterFinalAgainAndAgainStartsAfreshAndLeavesNothingBehind) {
  world.PlugVexo(vexo);
  VexoDevice device;
  ASSERT_TRUE(device.Init(kVexoDeviceId, nullptr));
  device.Final();
  // A weak pointer does not keep the timer alive, so expired() later shows whether the device let
  // go of it.
  const std::weak_ptr<void> firstTimer = Fields(device).UpdateTimer;
  world.Sleep(400);  // the worker has ended
  // The baseline is taken after one full cycle with the worker ended. What a used device keeps is
  // thus already counted, and only growth over the later cycles fails the test.
  const int events = world.OpenEvents();
  const int threads = world.Clock().Threads();
  for (int cycle = 0; cycle < 10000; ++cycle) {
    // The inner assertion checks the result, and the outer one catches the error a still busy
    // worker would raise. Either stops the test at the first bad cycle.
    ASSERT_NO_THROW(ASSERT_TRUE(device.Init(kVexoDeviceId, nullptr))) << "cycle " << cycle;
    device.Final();
  }
  // The same wait as before the baseline. Without it the last cycle's worker could still be
  // counted as a thread.
  world.Sleep(400);
  EXPECT_TRUE(firstTimer.expired()) << "a new Init replaces the earlier timer";
  EXPECT_EQ(world.OpenEvents(), events);
  EXPECT_EQ(world.Clock().Threads(), threads);
  EXPECT_EQ(world.OpenDevices(), 0);
}

TEST_F(Lifecycle, DestroyingTheObjectAtAnyMomentLeavesNothingBehind) {
  world.PlugVexo(vexo);
  // Stage 0 destroys an object that was never initialised, stage 1 one whose worker is running,
  // and stage 2 one whose worker was asked to stop but not waited for.
  for (int stage = 0; stage < 3; ++stage) {
    VexoDevice device;
    if (stage >= 1) device.Init(kVexoDeviceId, nullptr);
    if (stage >= 2) device.Final();
  }
  EXPECT_EQ(world.OpenDevices(), 0);
  EXPECT_EQ(world.OpenEvents(), 0);
}

}  // namespace
}  // namespace VexoLib::testing

namespace VexoLib::testing {
namespace {

// The codes a host and the other Parts rely on, by the names the code gives them: a name that
// drifted from its value would change what every caller sees.
TEST(Codes, HoldTheirValues) {
  using namespace codes;
  // Names and values are paired by position, so a name added to one list needs its value at the
  // same place in the other. The values have a gap: kUnusable is 6, and no name here has 5.
  EXPECT_EQ((std::vector<int>{kNoError, kQueryTimedOut, kCannotOpen, kQueryWriteFailed,
                              kQueryReadFailed, kUnusable}),
            (std::vector<int>{0, 1, 2, 3, 4, 6}));
  // Values repeat within this list: kStateIdle and kSettled are both 255, kStateWrite and
  // kUnderWay both 0. A number means something only together with the field it came from.
  EXPECT_EQ((std::vector<int>{kStateWrite, kStateRead, kStateProgramming, kStateIdle, kSettled,
                              kUnderWay}),
            (std::vector<int>{0, 1, 2, 255, 255, 0}));
  EXPECT_EQ((std::vector<int>{kWriteEnded, kWriteFailed, kWriteAbandoned}),
            (std::vector<int>{1, 2, 3}));
  // Not interchangeable with the write codes above: 2 is kWriteFailed there but kAnswerMissing
  // here.
  EXPECT_EQ((std::vector<int>{kReadEnded, kAnswerMissing, kRequestNotSent, kReadAbandoned}),
            (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ((std::vector<int>{kRunRequested, kRunCompleted, kRunFailed, kRunErasing,
                              kRunSendingPackets, kRunAbandoned}),
            (std::vector<int>{0, 1, 2, 5, 6, 7}));
  // Waits in the tests rest on these: the 200 ms worker pause sets the sleeps after Final, and the
  // 10000 ms query wait is the elapsed time expected of a silent bridge.
  EXPECT_EQ((std::vector<std::uint32_t>{kQueryWaitMs, kWriteRequestWaitMs, kReadRequestWaitMs,
                                        kAnswerWaitMs, kBlockingRunWaitMs, kModePauseMs,
                                        kPacketPauseMs, kWorkerPauseMs, kTickIntervalMs}),
            (std::vector<std::uint32_t>{10000, 10000, 60000, 8000, 600000, 5000, 50, 200, 100}));
}

}  // namespace
}  // namespace VexoLib::testing
