// A host that drives the thread's loop from a loop of its own. The simulated platform has no
// descriptor for it (its clock is virtual): such a host waits MillisecondsUntilNextTick on the
// world's clock and pumps, and the times it is told are exact there.
#include <gtest/gtest.h>

#include "WindowedHost.h"

namespace VexoLib::testing {
namespace {

using HostPolledLoop = WindowedHost;

TEST_F(HostPolledLoop, TheTimeUntilTheNextTickFollowsTheTimers) {
  EXPECT_EQ(MessageLoopDescriptor(), -1);
  EXPECT_EQ(MillisecondsUntilNextTick(), -1) << "no timer";
  int ticks = 0;
  auto timer = platform::SetThreadTimer(100, [&] {
    ++ticks;
    world.Sleep(30);  // a tick that takes time: the next is due one interval after its end
  });
  struct Step {
    std::uint32_t sleepMs;
    bool pump;
    std::int32_t expected;
  };
  const Step steps[] = {{0, false, 100}, {40, false, 60}, {60, false, 0},
                        {500, false, 0},  // overdue: due now, not later
                        {0, true, 100},   {100, false, 0}};
  for (const Step& step : steps) {
    world.Sleep(step.sleepMs);
    if (step.pump) {
      EXPECT_TRUE(PumpMessages());
    }
    EXPECT_EQ(MillisecondsUntilNextTick(), step.expected) << "at " << world.NowMs() << " ms";
  }
  EXPECT_EQ(ticks, 1);
  const auto earlier = platform::SetThreadTimer(20, [] {});
  EXPECT_EQ(MillisecondsUntilNextTick(), 0) << "the earliest counts";
  platform::KillThreadTimer(timer);
  EXPECT_EQ(MillisecondsUntilNextTick(), 20);
  platform::KillThreadTimer(earlier);
  EXPECT_EQ(MillisecondsUntilNextTick(), -1);
}

// Ticks 100, 200 and 300 ms after Init: two announcements of the attachment, then the removal
// that DeviceChange found in between.
TEST_F(HostPolledLoop, AHostThatWaitsForTheNextTickAndPumpsGetsTheDeviceEvents) {
  const auto id = world.PlugVexo(vexo);
  VexoDevice device;
  ASSERT_TRUE(device.Init(kVexoDeviceId, nullptr));
  Record(device);
  const std::uint64_t start = world.NowMs();
  std::vector<std::uint64_t> pumped;
  const auto turn = [&] {
    const std::int32_t wait = MillisecondsUntilNextTick();
    ASSERT_GE(wait, 0);
    world.Sleep(static_cast<std::uint32_t>(wait));
    pumped.push_back(world.NowMs() - start);
    EXPECT_TRUE(PumpMessages());
  };
  turn();
  turn();
  world.Unplug(id);
  device.DeviceChange();
  turn();
  EXPECT_EQ(events, (std::vector<std::string>{"status 1", "status 1", "status 0"}));
  EXPECT_EQ(pumped, (std::vector<std::uint64_t>{100, 200, 300}));
  device.Final();
}

}  // namespace
}  // namespace VexoLib::testing
