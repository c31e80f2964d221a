// A windowed host for a test: the test's own thread calls Init and runs the message loop on
// the simulated clock, and every event the device object raises is written down in order.
#pragma once

#include <string>
#include <vector>

#include "Platform.h"
#include "SimFixture.h"
#include "vexolib/MessageLoop.h"

namespace VexoLib::testing {

class WindowedHost : public SimTest {
 protected:
  // Runs the calling thread's message loop for `ms` of simulated time.
  static void RunFor(std::uint32_t ms) {
    const auto quit = platform::SetThreadTimer(ms, [] { platform::PostQuit(0); });
    platform::RunMessageLoop();
    platform::KillThreadTimer(quit);
  }

  // Writes down "status N", "message" and "progress N" as they are raised.
  void Record(VexoDevice& device) {
    device.add_OnDeviceStatusChanged(DeviceStatusEventHandler(
        [this](Component&, const DeviceStatusEventArgs& e) {
          events.push_back("status " + std::to_string(e.StatusCode()));
        }));
    device.add_OnMessageReceived(MessageReceivedEventHandler(
        [this](Component&, const MessageReceivedEventArgs& e) {
          events.emplace_back("message");
          messages.emplace_back(e.Message());
        }));
    device.add_OnNewNotification(NewNotificationEventHandler(
        [this](Component&, const NewNotificationEventArgs& e) {
          events.push_back("progress " + std::to_string((*e.Notification())[0]) + " " +
                           std::to_string((*e.Notification())[1]));
        }));
  }

  std::vector<std::string> events;
  std::vector<std::shared_ptr<std::vector<std::uint8_t>>> messages;
};

// Ticks come at 100, 200, ... after Init; stepping from half an interval keeps each RunFor of
// a whole interval to exactly one tick.
inline constexpr std::uint32_t kHalfInterval = 50;
inline constexpr std::uint32_t kInterval = 100;

}  // namespace VexoLib::testing
