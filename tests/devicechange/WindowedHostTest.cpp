// A windowed host end to end: a message window registered by Init, a listener that calls
// DeviceChange, and the status events as the device is plugged in and out.
#include "WindowedHost.h"
#include "vexolib/DeviceMessageListener.h"

namespace VexoLib::testing {
namespace {

using Events = std::vector<std::string>;

class FollowingTheDevice : public WindowedHost {
 protected:
  MessageWindow window;
  VexoDevice device;
  DeviceMessageListener listener{window.Handle(), [this] { device.DeviceChange(); }};
};

TEST_F(FollowingTheDevice, StatusEventsFollowPlugAndUnplug) {
  Record(device);
  EXPECT_FALSE(device.Init(kVexoDeviceId, window.Handle()));
  RunFor(kHalfInterval + 5 * kInterval);
  EXPECT_TRUE(events.empty());

  const auto id = world.PlugVexo(vexo);
  RunFor(5 * kInterval);
  EXPECT_EQ(events, (Events{"status 1", "status 1"}));
  EXPECT_EQ(device.FirmwareVersion(), "1.0.0.0");

  world.Plug(sim::OtherHidInterface("046DC52B", R"(\\?\hid#vid_046d&pid_c52b#1)"));
  RunFor(5 * kInterval);
  EXPECT_EQ(events.size(), 2U) << "another device's arrival changes nothing";

  world.Unplug(id);
  RunFor(5 * kInterval);
  EXPECT_EQ(events, (Events{"status 1", "status 1", "status 0"}));

  world.PlugVexo(vexo);
  RunFor(5 * kInterval);
  EXPECT_EQ(events, (Events{"status 1", "status 1", "status 0", "status 1", "status 1"}));
  EXPECT_TRUE(device.Ping());
}

TEST_F(FollowingTheDevice, WithoutAParentWindowNoDeviceChangeArrives) {
  Record(device);
  EXPECT_FALSE(device.Init(kVexoDeviceId, nullptr));
  world.PlugVexo(vexo);
  RunFor(10 * kInterval);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(Fields(device).AttachedState, 0);
}

}  // namespace
}  // namespace VexoLib::testing
