// The whole programming run of the embedded image against the emulated bootloader.
#include <cstdio>
#include <utility>

#include "Codes.h"
#include "ProgrammingFixture.h"

namespace VexoLib::testing {
namespace {

using ProgrammingRun = ProgrammingTest;

std::uint64_t Digest(const std::vector<emulator::Report>& frames) {
  std::uint64_t h = 0xcbf29ce484222325ULL;  // FNV-1a
  for (const auto& frame : frames) {
    for (std::uint8_t b : frame) h = (h ^ b) * 0x100000001b3ULL;
  }
  return h;
}

TEST_F(ProgrammingRun, PutsTheEmbeddedImageIntoTheFlash) {
  LoadFirmware();
  const auto image = Image();
  const auto start = world.NowMs();
  EXPECT_EQ(device.TiloProgram(true), kStarted);
  EXPECT_EQ(D().TiloProgramThreadResults, kRunCompleted);
  EXPECT_EQ(D().programmingProgress, -1);
  EXPECT_EQ(world.OpenDevices(), 0) << "the run closes its handles";
  // The pauses: 5 s after the update request and the erase, 50 ms after each of the 725
  // packets and after the closing program complete; the emulator answers at once.
  EXPECT_EQ(world.NowMs() - start, 10000U + 726U * 50U);

  const auto& frames = Frames();
  ASSERT_EQ(frames.size(), 2U + 725U + 1U);
  EXPECT_EQ(frames[0], Short(0x59, 0x39));
  EXPECT_EQ(frames[1], Short(0x01, 0xE1));
  for (std::size_t i = 0; i < 725; ++i) {
    const auto& p = frames[2 + i];
    ASSERT_TRUE(IsPacket(p)) << "no program complete between the packets, frame " << 2 + i;
    ASSERT_EQ(AddressOf(p), kStart + 26 * i);
    ASSERT_EQ(p[11], 52);
  }
  EXPECT_EQ(AddressOf(frames[726]), 0x6988U);
  const std::uint8_t firstAddress[] = {0x00, 0x20, 0x00, 0x00};
  EXPECT_TRUE(std::equal(std::begin(firstAddress), std::end(firstAddress), frames[2].begin() + 7));
  EXPECT_EQ(Unit().PacketsProgrammed(), 725U) << "every check byte was right";

  // The closing command: program complete in bytes 0 to 7; behind it what the walk left of
  // the last position, the blank 36-byte one at 0x13FEE, and the last packet's check byte.
  const auto& close = frames.back();
  const std::uint8_t head[] = {0x00, 0x34, 0x80, 0x5A, 0x00, 0x06, 0x5A, 0xE7, 0x3F, 0x01, 0x00, 36};
  EXPECT_TRUE(std::equal(std::begin(head), std::end(head), close.begin()));
  EXPECT_TRUE(std::all_of(close.begin() + 12, close.begin() + 28, [](auto b) { return b == 0; }));
  EXPECT_TRUE(std::all_of(close.begin() + 28, close.begin() + 64, [](auto b) { return b == 0xFF; }));
  EXPECT_EQ(close[64], frames[726][64]);

  // Wherever a packet went, the flash holds the image; elsewhere the erase left it blank.
  EXPECT_TRUE(std::equal(image.begin(), image.begin() + std::ptrdiff_t{725} * 52,
                         Unit().Flash().begin()));
  EXPECT_EQ(Unit().Flash(), image);

  // One progress line per position, 26 unit addresses apart, between the fixed lines.
  const auto progress = ProgressLines();
  ASSERT_EQ(progress.size(), kPositions);
  for (std::size_t i = 0; i < kPositions; ++i) {
    char expected[16];
    std::snprintf(expected, sizeof expected, "0x%X\n", static_cast<unsigned>(kStart + 26 * i));
    ASSERT_EQ(progress[i], expected);
  }
  EXPECT_EQ(progress[1], "0x201A\n");
  EXPECT_EQ(Diagnostics(), (std::vector<std::string>{"\nUPDATE STARTED\n", "\nERASE COMPLETED\n",
                                                     "\nUPDATE COMPLETED\n"}));
  EXPECT_EQ(world.DebugOutput().front(), "\nUPDATE STARTED\n");
  EXPECT_EQ(world.DebugOutput()[2], "0x2000\n") << "the walk begins after the erase";

  // The golden transcript: any change to a byte on the wire changes this.
  EXPECT_EQ(Digest(frames), 0x520DA57CE1DE31E1ULL);
}

TEST_F(ProgrammingRun, ABlockingCallerGetsItsOwnOutcomeWhileTheWorkerSettles) {
  // With the worker running, the outcome field may be settled before the caller looks; the
  // caller's result must not depend on that.
  Fields(device).SysManager->RunWorkerAsync();
  LoadFirmware();
  EXPECT_EQ(device.TiloProgram(true), kStarted);
  world.Sleep(400);
  EXPECT_EQ(D().TiloProgramThreadResults, kSettled) << "settled";
  EXPECT_EQ(D().applicationState, kStateIdle);
  EXPECT_FALSE(D().TiloProgramThread.Get());
  EXPECT_EQ(device.TiloProgram(true), kStarted) << "a second run after the first has been settled";
}

TEST_F(ProgrammingRun, FinalDuringANonBlockingRunLeavesTheRunItsImage) {
  LoadFirmware();
  const auto image = Image();
  ASSERT_EQ(device.TiloProgram(false), kStarted);
  EXPECT_TRUE(device.Final());
  EXPECT_FALSE(D().memory);
  world.Sleep(30000);
  EXPECT_GT(D().programmingProgress, 0);
  EXPECT_LT(D().programmingProgress, 100);
  EXPECT_EQ(D().TiloProgramThreadResults, kRunSendingPackets);
  world.Sleep(30000);
  EXPECT_FALSE(D().TiloProgramThread.Running());
  EXPECT_EQ(D().TiloProgramThreadResults, kRunCompleted);
  EXPECT_EQ(D().programmingProgress, -1);
  EXPECT_EQ(Unit().Flash(), image);
}

// The outcome field tells the stage: erasing up to the end of the pause that follows the erase,
// sending packets only from then on, when the first packet goes out.
TEST_F(ProgrammingRun, TheOutcomeTurnsToSendingPacketsOnlyAfterThePauseThatFollowsTheErase) {
  using namespace codes;
  LoadFirmware();
  ASSERT_EQ(device.TiloProgram(false), 0);
  // Update request at 0, erase at 5000, first packet at 10000, on the simulated clock.
  const std::pair<std::uint32_t, std::uint8_t> stages[] = {
      {2500, kRunErasing},               // the pause after the update request
      {5000 + 10, kRunErasing},          // the erase answered, its pause begun
      {10000 - 10, kRunErasing},         // the end of that pause
      {10000 + 25, kRunSendingPackets},  // the pause after the first packet
  };
  std::uint32_t now = 0;
  for (const auto& [at, outcome] : stages) {
    world.Sleep(at - now);
    now = at;
    EXPECT_EQ(int{D().TiloProgramThreadResults}, int{outcome}) << "at " << at << " ms";
  }
  EXPECT_EQ(Frames().size(), 3U) << "the update request, the erase, the first packet";
  world.Sleep(60000);
  EXPECT_EQ(D().TiloProgramThreadResults, kRunCompleted);
}

TEST_F(ProgrammingRun, RefusesOutsideApplicationModeAndWhileARunIsUnderWay) {
  D().RunMode = 3;
  D().applicationState = 255;
  D().TiloProgramThreadResults = 255;
  EXPECT_EQ(device.TiloProgram(true), kNotInApplicationMode);
  EXPECT_EQ(D().applicationState, kStateIdle);
  EXPECT_EQ(D().TiloProgramThreadResults, kSettled);
  EXPECT_TRUE(Frames().empty());

  D().RunMode = 0;
  ASSERT_EQ(device.TiloProgram(false), kStarted);
  world.Sleep(1000);  // in the pause after the update request
  EXPECT_TRUE(D().TiloProgramThread.Running());
  EXPECT_FALSE(device.IsBusy()) << "the programming thread is not counted";
  D().applicationState = 255;
  EXPECT_EQ(device.TiloProgram(false), kStillRunning);
  EXPECT_EQ(D().applicationState, kStateProgramming);
  EXPECT_EQ(D().TiloProgramThreadResults, kRunRequested) << "stored before the busy test";
  world.Sleep(60000);
  EXPECT_EQ(D().TiloProgramThreadResults, kRunCompleted) << "the run under way went on";
  EXPECT_EQ(Frames().front(), Short(0x59, 0x39));
  EXPECT_EQ(std::count(Frames().begin(), Frames().end(), Short(0x59, 0x39)), 1)
      << "the refused call started nothing";
}

}  // namespace
}  // namespace VexoLib::testing

namespace VexoLib::testing {
namespace {

TEST_F(ProgrammingTest, AfterFinalThereIsNothingToProgram) {
  device.Final();
  EXPECT_EQ(device.TiloProgram(true), kNotCompleted);
  EXPECT_EQ(device.TiloProgram(false), kNotCompleted);
  EXPECT_EQ(D().TiloProgramThreadResults, kRunFailed);
  EXPECT_TRUE(Frames().empty());
  EXPECT_FALSE(D().TiloProgramThread.Get());
}

}  // namespace
}  // namespace VexoLib::testing
