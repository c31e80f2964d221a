// Event handler lists and the event-data classes.
#include "SimFixture.h"

namespace VexoLib::testing {
namespace {

// The using-declaration makes the raise method public here, so a test can fire the event directly,
// with neither Init nor a timer tick.
struct RaisingDevice : VexoDevice {
  using VexoDevice::raise_OnDeviceStatusChanged;
};

// Handlers that are plain functions cannot capture the fixture, so they reach its list through
// this pointer. It is set only between SetUp and TearDown, and the handlers dereference it
// unchecked.
std::vector<std::string>* gCalls = nullptr;
void First(Component&, const DeviceStatusEventArgs& e) {
  gCalls->push_back("first " + std::to_string(e.StatusCode()));
}
void Second(Component&, const DeviceStatusEventArgs&) { gCalls->push_back("second"); }

class EventList : public SimTest {
 protected:
  void SetUp() override { gCalls = &calls; }
  void TearDown() override { gCalls = nullptr; }
  std::vector<std::string> calls;
  RaisingDevice device;
};

TEST_F(EventList, HandlersRunInOrderAndRemoveTakesTheLastEqualOne) {
  device.raise_OnDeviceStatusChanged(device, DeviceStatusEventArgs(1));  // no handler: nothing
  device.add_OnDeviceStatusChanged(First);
  device.add_OnDeviceStatusChanged(Second);
  device.add_OnDeviceStatusChanged(First);
  // The list First, Second, First becomes First, Second. Taking the first match instead would
  // leave Second, First and log "second" before "first -1".
  device.remove_OnDeviceStatusChanged(First);
  device.remove_OnDeviceStatusChanged(DeviceStatusEventHandler(
      [](Component&, const DeviceStatusEventArgs&) {}));  // not in the list: nothing
  device.raise_OnDeviceStatusChanged(device, DeviceStatusEventArgs(-1));
  EXPECT_EQ(calls, (std::vector<std::string>{"first -1", "second"}));
}

TEST_F(EventList, ARaiseWorksOnTheListAsItWasWhenItBegan) {
  const DeviceStatusEventHandler late(
      [this](Component&, const DeviceStatusEventArgs&) { calls.emplace_back("late"); });
  device.add_OnDeviceStatusChanged(DeviceStatusEventHandler(
      [&](Component& sender, const DeviceStatusEventArgs&) {
        calls.emplace_back("adder");
        EXPECT_EQ(&sender, &device);
        device.add_OnDeviceStatusChanged(late);     // a handler may change the list
        device.remove_OnDeviceStatusChanged(Second);
      }));
  device.add_OnDeviceStatusChanged(Second);
  device.raise_OnDeviceStatusChanged(device, DeviceStatusEventArgs(1));
  // The handler added during the raise is not reached and the one removed still runs; a walk over
  // the live list would log "adder", "late".
  EXPECT_EQ(calls, (std::vector<std::string>{"adder", "second"}));
}

TEST(EventData, HoldWhatTheirConstructorsWereGiven) {
  EXPECT_EQ(DeviceStatusEventArgs().StatusCode(), 0);
  EXPECT_EQ(DeviceStatusEventArgs(-1).StatusCode(), -1);

  const NewNotificationEventArgs notification(3, 7);
  EXPECT_EQ(*notification.Notification(), (std::array<std::int32_t, 2>{3, 7}));
  // Compares pointers, so two calls must hand out the same array, not a fresh copy each.
  EXPECT_EQ(notification.Notification(), notification.Notification()) << "the array itself";

  std::vector<std::uint8_t> bytes(65);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
  const MessageReceivedEventArgs fromArray(bytes);
  // A bare pointer carries no length, so the caller must supply at least 64 readable bytes. From
  // the 65 here both constructors keep indexes 0 to 63.
  const MessageReceivedEventArgs fromPointer(bytes.data());
  bytes[0] = 0xEE;
  for (const auto* e : {&fromArray, &fromPointer}) {
    ASSERT_EQ(e->Message()->size(), 64U);
    EXPECT_EQ((*e->Message())[0], 0) << "its own copy";
    EXPECT_EQ((*e->Message())[63], 63);
  }
}

}  // namespace
}  // namespace VexoLib::testing
