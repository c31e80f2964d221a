// DeviceMessageListener: the window's own procedure first, then the worker on the four
// device-change events only.
#include <stdexcept>

#include "WindowedHost.h"
#include "vexolib/DeviceMessageListener.h"

namespace VexoLib::testing {
namespace {

// The window's procedure and the worker handed to a listener append to one shared list, so a
// single comparison checks who was called, how often and in what order.
class Listener : public WindowedHost {
 protected:
  MessageWindow window{[this](WindowHandle, std::uint32_t msg, std::uintptr_t w, std::intptr_t) {
    calls.push_back("own " + std::to_string(msg) + ":" + std::to_string(w));
    return std::intptr_t{0};
  }};
  std::vector<std::string> calls;
};

TEST_F(Listener, CallsItsWorkerAfterTheWindowOnTheFourDeviceChangeEventsOnly) {
  const DeviceMessageListener listener(window.Handle(), [this] { calls.emplace_back("worker"); });
  const std::uint32_t wm = kWmDeviceChange;
  std::vector<std::uintptr_t> codes = {0x8000, 0x8003, 0x8004, 0x0018,                 // selected
                                       0x0007, 0x8001, 0x8002, 0x8005, 0x8006, 0x8007};  // passed on
  // Where the message parameter is wider than the event code, only its low 32 bits count.
  if constexpr (sizeof(std::uintptr_t) > 4) codes.push_back(static_cast<std::uintptr_t>(0x1'0000'8000ULL));
  for (const auto code : codes) window.Post(wm, code, -1);
  // This carries the selected code 0x8000 under another message number, so a listener that looked
  // at the code alone would add a worker entry here.
  window.Post(kWmApp, 0x8000);
  PumpMessages();

  std::vector<std::string> expected;
  for (const auto code : codes) {
    expected.push_back("own " + std::to_string(wm) + ":" + std::to_string(code));
    // For 0x1'0000'8000 the window's own entry shows the full 4295000064, while the mask leaves
    // 0x8000, so a worker entry is due as well.
    if ((code & 0xFFFFFFFF) == 0x8000 || code == 0x8003 || code == 0x8004 || code == 0x0018) {
      expected.emplace_back("worker");
    }
  }
  expected.push_back("own " + std::to_string(kWmApp) + ":" + std::to_string(0x8000));
  EXPECT_EQ(calls, expected);
}

TEST_F(Listener, OnceGoneLeavesTheWindowAsItWas) {
  {
    const DeviceMessageListener listener(window.Handle(), [this] { calls.emplace_back("worker"); });
  }
  // The listener's scope has ended but the window lives on, so a code that called the worker above
  // must now give the window's entry alone.
  window.Post(kWmDeviceChange, 0x8000);
  PumpMessages();
  EXPECT_EQ(calls, std::vector<std::string>{"own 537:32768"});
}

TEST_F(Listener, NeedsAWorkerAndAWindow) {
  // Each call has just one bad argument, so neither check can stand in for the other.
  EXPECT_THROW(DeviceMessageListener(window.Handle(), {}), std::invalid_argument);
  EXPECT_THROW(DeviceMessageListener(nullptr, [] {}), std::invalid_argument);
}

}  // namespace
}  // namespace VexoLib::testing
