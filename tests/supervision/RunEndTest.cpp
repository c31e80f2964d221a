// The end of a programming run started without blocking, announced once by the update timer
// with the run's own outcome, whatever the supervision worker has settled meanwhile.
#include <algorithm>

#include "Codes.h"
#include "HexCode.h"
#include "TiloUnit.h"
#include "WindowedHost.h"

namespace VexoLib::testing {
namespace {

using Events = std::vector<std::string>;

// Programs the test image into a simulated unit and checks which "progress 3 N" events reach the
// host: N is 1 for a completed run and 2 for a failed one. SetUp leaves the device initialised,
// loaded and recorded, with the clock between two ticks. Each test then starts its runs and lets
// time pass with RunFor, whose message loop brings the timer's ticks.
class RunEnd : public WindowedHost {
 protected:
  void SetUp() override {
    id = world.PlugVexo(vexo);
    ASSERT_TRUE(device.Init(kVexoDeviceId, nullptr));
    ASSERT_TRUE(device.OpenTiloHEXFile(HexCode::Lines));
    Record(device);
    // Passes the ticks at 100 and 200 ms and stops at 250, so a later RunFor(kInterval) holds
    // exactly one tick.
    RunFor(kHalfInterval + 2 * kInterval);
    events.clear();
  }
  // The events that tell a run's end.
  Events Ends() const {
    Events ends;
    std::copy_if(events.begin(), events.end(), std::back_inserter(ends),
                 [](const std::string& e) { return e.rfind("progress 3 ", 0) == 0; });
    return ends;
  }

  // Destroyed before the base class's events, which its handlers write to.
  VexoDevice device;
  sim::World::InterfaceId id = 0;
};

TEST_F(RunEnd, ACompletedRunIsAnnouncedOnceAfterItsLastProgress) {
  ASSERT_EQ(device.TiloProgram(false), kStarted);
  RunFor(60000);
  EXPECT_EQ(Ends(), Events{"progress 3 1"});
  EXPECT_EQ(events.back(), "progress 3 1") << "after the progress";
  EXPECT_EQ(*std::find_if(events.begin(), events.end(),
                         [](const std::string& e) { return e.rfind("progress 2 ", 0) == 0; }),
            "progress 2 0")
      << "the per-cent from its start";
  EXPECT_EQ(Fields(device).TiloProgramThreadResults, codes::kSettled)
      << "the worker settled the member long before the announcement was read";
}

TEST_F(RunEnd, AFailedRunIsAnnouncedWithItsOutcome) {
  vexo->Unit().faults.vanishAfterFrames = 40;
  ASSERT_EQ(device.TiloProgram(false), kStarted);
  RunFor(60000);
  EXPECT_EQ(Ends(), Events{"progress 3 2"});
}

TEST_F(RunEnd, ARunThatEndsBetweenTwoTicksIsAnnouncedToo) {
  world.ClaimForAnotherProcess(id, true);  // the run fails at once
  ASSERT_EQ(device.TiloProgram(false), kStarted);
  RunFor(kInterval);
  // Compares all events, not just Ends(): this run raises no phase or per-cent either.
  EXPECT_EQ(events, Events{"progress 3 2"});
}

TEST_F(RunEnd, ABlockingRunIsNotAnnounced) {
  ASSERT_EQ(device.TiloProgram(true), kStarted);
  RunFor(10 * kInterval);
  EXPECT_TRUE(Ends().empty());
}

TEST_F(RunEnd, EachRunOnceAndANewInitForgetsTheOldOne) {
  world.ClaimForAnotherProcess(id, true);
  ASSERT_EQ(device.TiloProgram(false), kStarted);
  // Three ticks, so that an announcement repeated on a later one would show.
  RunFor(3 * kInterval);
  ASSERT_EQ(device.TiloProgram(false), kStarted);
  RunFor(3 * kInterval);
  EXPECT_EQ(Ends(), (Events{"progress 3 2", "progress 3 2"}));
  // Released first, or the new Init would find the bridge in use.
  world.ClaimForAnotherProcess(id, false);
  device.Final();
  events.clear();
  ASSERT_TRUE(device.Init(kVexoDeviceId, nullptr));
  RunFor(5 * kInterval);
  EXPECT_TRUE(Ends().empty());
}

}  // namespace
}  // namespace VexoLib::testing
