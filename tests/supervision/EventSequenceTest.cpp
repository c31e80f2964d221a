// What a host with a message loop sees: the status and message events, tick by tick.
#include <stdexcept>

#include "WindowedHost.h"
#include "component/Thread.h"

namespace VexoLib::testing {
namespace {

using Events = std::vector<std::string>;

// The tests play the host: they advance the clock with RunFor, which runs the loop and so the
// timer ticks, or with world.Sleep, which does not, and compare what Record collected.
class EventSequence : public WindowedHost {
 protected:
  // The device is there at Init, in run mode 0; the clock then stands half an interval on.
  void AttachAtInit() {
    id = world.PlugVexo(vexo);
    ASSERT_TRUE(device.Init(kVexoDeviceId, nullptr));
    Record(device);
    // Ticks fall due 100, 200, ... ms after Init. Standing at 50 makes a later RunFor of n
    // intervals cross exactly n ticks, with none on its boundary.
    RunFor(kHalfInterval);
  }

  VexoDevice device;
  sim::World::InterfaceId id = 0;
};

TEST_F(EventSequence, AnAttachmentInRunMode0IsAnnouncedTwiceOneTickApart) {
  AttachAtInit();
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(device.IsDeviceAttached());
  RunFor(kInterval);
  EXPECT_EQ(events, Events{"status 1"});
  EXPECT_TRUE(device.IsDeviceAttached());
  // The mode reads 1 after the first tick and 0 only after the second, so the first event alone
  // does not tell a host the final mode.
  EXPECT_EQ(device.RunningMode(), 1);
  RunFor(kInterval);
  EXPECT_EQ(events, (Events{"status 1", "status 1"}));
  EXPECT_EQ(device.RunningMode(), 0);
  RunFor(20 * kInterval);
  EXPECT_EQ(events.size(), 2U) << "nothing more while the device stays attached";
}

TEST_F(EventSequence, ARemovalIsAnnouncedOnceAtTheNextTick) {
  AttachAtInit();
  RunFor(2 * kInterval);
  world.Unplug(id);
  device.DeviceChange();
  EXPECT_TRUE(device.IsDeviceAttached()) << "until the tick";
  RunFor(kInterval);
  EXPECT_EQ(events, (Events{"status 1", "status 1", "status 0"}));
  EXPECT_FALSE(device.IsDeviceAttached());
  // A repeated notice with the device still gone is no change, so the ten further ticks stay
  // silent.
  device.DeviceChange();
  RunFor(10 * kInterval);
  EXPECT_EQ(events.size(), 3U);
}

TEST_F(EventSequence, UnplugAndReplugWithinOneIntervalAreNotAnnounced) {
  AttachAtInit();
  RunFor(2 * kInterval);
  world.Unplug(id);
  device.DeviceChange();
  world.PlugVexo(vexo);
  // Both notices arrive between two ticks, so the next tick finds the device attached as before
  // and has no change to report.
  device.DeviceChange();
  RunFor(10 * kInterval);
  EXPECT_EQ(events.size(), 2U);
  EXPECT_TRUE(device.IsDeviceAttached());
}

TEST_F(EventSequence, AReadAnswerIsAnnouncedOnceWithItsOwnCopy) {
  AttachAtInit();
  RunFor(2 * kInterval);
  auto wr = device.WR_PACKET();
  std::fill(wr->begin(), wr->end(), std::uint8_t{0xFF});
  (*wr)[0] = 0xCC;  // the target-information request: its answer differs from it
  ASSERT_EQ(device.ReadRequest(true), kStarted);
  // Copied before the second read, so the comparisons below do not depend on what that read does
  // to the packet buffer.
  const std::vector<std::uint8_t> answer(device.RD_PACKET()->begin(),
                                         device.RD_PACKET()->begin() + 64);
  RunFor(4 * kInterval);  // one worker pause and one interval at most
  EXPECT_EQ(events, (Events{"status 1", "status 1", "message"}));
  ASSERT_EQ(messages.size(), 1U);
  EXPECT_EQ(*messages[0], answer);

  (*wr)[0] = 0x42;  // echoed by the bridge
  ASSERT_EQ(device.ReadRequest(true), kStarted);
  RunFor(10 * kInterval);
  ASSERT_EQ(messages.size(), 2U);
  EXPECT_EQ(*messages[0], answer) << "a later read leaves an announced message alone";
  // Compares pointers: the two announcements carry separate message objects.
  EXPECT_NE(messages[0], messages[1]);
  EXPECT_EQ((*messages[1])[0], 0x42);
}

TEST_F(EventSequence, WritesAndFailedReadsAreNotAnnounced) {
  AttachAtInit();
  RunFor(2 * kInterval);
  auto& d = Fields(device);
  ASSERT_EQ(device.WriteRequest(true), kStarted);
  RunFor(4 * kInterval);
  vexo->settings.silent = true;
  EXPECT_EQ(device.ReadRequest(true), kNotCompleted);  // abandoned: 4
  RunFor(4 * kInterval);
  EXPECT_EQ(d.ReadRequestThreadResults, kSettled);
  ASSERT_EQ(device.ReadRequest(false), kStarted);  // the answer does not come: 2
  // Allows 60000 ms for the non-blocking read to give up, then four intervals for the worker to
  // settle the outcome and for an event, if there were one, to show.
  RunFor(60000 + 4 * kInterval);
  EXPECT_EQ(d.ReadRequestThreadResults, kSettled);
  // Answers are turned on again so that the next read fails through its unsent request alone.
  vexo->settings.silent = false;
  vexo->transport.writesNeverComplete = true;
  ASSERT_EQ(device.ReadRequest(false), kStarted);  // the request does not go out: 3
  RunFor(60000 + 4 * kInterval);
  EXPECT_EQ(d.ReadRequestThreadResults, kSettled);
  // Still just the two attachment events: one write and three failed reads added none.
  EXPECT_EQ(events.size(), 2U);
}

// An answer settled while the device was away is from before it came back: the first tick of
// the new attachment drops it unannounced.
TEST_F(EventSequence, AStaleAnswerIsDroppedByTheFirstTickOfTheNextAttachment) {
  AttachAtInit();
  RunFor(2 * kInterval);
  ASSERT_EQ(device.ReadRequest(true), kStarted);
  world.Sleep(4 * kInterval);  // the worker settles it; the host's loop does not run meanwhile
  // Makes sure an answer is waiting; without this the last check could pass with nothing to drop.
  ASSERT_TRUE(Fields(device).read_request_available);
  world.Unplug(id);
  device.DeviceChange();
  RunFor(kInterval);
  id = world.PlugVexo(vexo);
  device.DeviceChange();
  RunFor(10 * kInterval);
  // Two ticks announce the first attachment, one the removal and two the next attachment, with no
  // "message" among them.
  EXPECT_EQ(events, (Events{"status 1", "status 1", "status 0", "status 1", "status 1"}));
  EXPECT_FALSE(Fields(device).read_request_available);
}

TEST_F(EventSequence, AThrowingHandlerGivesOneMessageBoxAndEndsTheEvents) {
  id = world.PlugVexo(vexo);
  ASSERT_TRUE(device.Init(kVexoDeviceId, nullptr));
  // Added before Record, so it stands ahead of the recording handlers and its exception keeps them
  // from running.
  device.add_OnDeviceStatusChanged(DeviceStatusEventHandler(
      [](Component&, const DeviceStatusEventArgs&) { throw std::runtime_error("handler failed"); }));
  Record(device);
  RunFor(10 * kInterval);
  EXPECT_EQ(world.MessageBoxes(), std::vector<std::string>{"handler failed"});
  EXPECT_TRUE(events.empty()) << "the handlers after it are not called";
  world.Unplug(id);
  device.DeviceChange();
  RunFor(10 * kInterval);
  EXPECT_TRUE(events.empty()) << "the timer stays disabled";
  EXPECT_EQ(world.MessageBoxes().size(), 1U);
}

TEST_F(EventSequence, WithoutAMessageLoopNothingIsAnnouncedAndTheCommandsRefuse) {
  world.PlugVexo(vexo);
  ASSERT_TRUE(device.Init(kVexoDeviceId, nullptr));
  Record(device);
  // Sleep moves the clock past ten due ticks without running the loop, so the attached flag, false
  // after Init, is never set.
  world.Sleep(10 * kInterval);
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(device.IsDeviceAttached());
  EXPECT_FALSE(device.Ping());
  EXPECT_FALSE(device.UpdateTilo());
  EXPECT_FALSE(device.TiloBye());
  EXPECT_EQ(vexo->Received().size(), 1U) << "only the target query went out";
}

TEST_F(EventSequence, AProgrammingRunsProgressIsAnnouncedWhenItChanges) {
  AttachAtInit();
  RunFor(2 * kInterval);
  events.clear();
  auto& d = Fields(device);
  // The test writes the progress field itself in place of a run. The ticks see 0, 0, 37, -1, 0 and
  // give three events: the repeated 0 is no change, and -1 is not announced but makes the next 0
  // count as new.
  d.programmingProgress = 0;
  RunFor(2 * kInterval);
  d.programmingProgress = 37;
  RunFor(kInterval);
  d.programmingProgress = -1;  // the run ended
  RunFor(kInterval);
  d.programmingProgress = 0;  // a new run
  RunFor(kInterval);
  EXPECT_EQ(events, (Events{"progress 2 0", "progress 2 37", "progress 2 0"}));
}

TEST_F(EventSequence, AfterSeveralInitsEachEventIsRaisedOnce) {
  id = world.PlugVexo(vexo);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(device.Init(kVexoDeviceId, nullptr));
    // Final follows only the first two Inits, which leaves the device initialised for the ticks
    // below.
    if (i < 2) device.Final();
  }
  Record(device);
  // This ends 250 ms after the last Init: the ticks at 100 and 200 announce the attachment, and
  // those events are then cleared.
  RunFor(kHalfInterval + 2 * kInterval);
  events.clear();
  Fields(device).programmingProgress = 12;
  RunFor(2 * kInterval);
  EXPECT_EQ(events, Events{"progress 2 12"}) << "one timer ticks, not three";
}

TEST_F(EventSequence, AHandlerMayDestroyTheDevice) {
  world.PlugVexo(vexo);
  auto owned = std::make_unique<VexoDevice>();
  ASSERT_TRUE(owned->Init(kVexoDeviceId, nullptr));
  int calls = 0;
  owned->add_OnDeviceStatusChanged(
      DeviceStatusEventHandler([&](Component&, const DeviceStatusEventArgs&) {
        ++calls;
        // Destroys the device inside its own event. The count is raised first because the
        // handler's captures may go with the device, so nothing may use them after this.
        owned.reset();
      }));
  RunFor(10 * kInterval);
  // The loop runs on for the rest of the ten intervals, which gives a timer that outlived the
  // device the chance to tick again.
  EXPECT_EQ(calls, 1);
}

TEST_F(EventSequence, DestructionOnAnotherThreadWaitsForATickUnderWay) {
  world.PlugVexo(vexo);
  auto owned = std::make_unique<VexoDevice>();
  // Init and the loop run on this thread, so the ticks come here, while the test's own thread
  // destroys the device. Once RunFor has begun, this thread's code no longer uses the pointer.
  Thread host([&] {
    ASSERT_TRUE(owned->Init(kVexoDeviceId, nullptr));
    owned->add_OnDeviceStatusChanged(DeviceStatusEventHandler(
        [&](Component&, const DeviceStatusEventArgs&) { world.Sleep(kInterval); }));
    RunFor(10 * kInterval);
  });
  world.Sleep(kInterval + kHalfInterval);  // the first tick's handler runs until 200 ms
  owned.reset();
  // The reset begins at 150 ms, inside the handler that started at 100, and returns when that ends
  // at 200. Without the wait the clock would still read 150.
  EXPECT_EQ(world.NowMs(), 2 * kInterval);
}

}  // namespace
}  // namespace VexoLib::testing
