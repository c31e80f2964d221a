// Device-change messages on the real user32: the registration of a window for HID interface
// notifications, and the listener that subclasses the window and calls DeviceChange on the
// four device-change events, after the window's own procedure.
#include <gtest/gtest.h>

#include <vector>

#include "DeviceOps.h"
#include "Platform.h"
#include "RecordedMessageBox.h"
#include "vexolib/DeviceMessageListener.h"
#include "vexolib/MessageLoop.h"
#include "vexolib/VexoDevice.h"

namespace VexoLib::testing {
namespace {

extern "C" __declspec(dllimport) platform::BOOL __stdcall UnregisterDeviceNotification(
    platform::HDEVNOTIFY notification);
// The system sends WM_DEVICECHANGE; it refuses to post the codes from 0x8000 on, whose lParam
// points to a record (ERROR_MESSAGE_SYNC_ONLY).
extern "C" __declspec(dllimport) platform::LRESULT __stdcall SendMessageW(
    platform::HWND window, platform::UINT msg, platform::WPARAM wParam, platform::LPARAM lParam);

constexpr const char* kVirtualMouseId = "Vid_845e&Pid_0001";

platform::DEV_BROADCAST_DEVICEINTERFACE_W HidFilter() {
  platform::DEV_BROADCAST_DEVICEINTERFACE_W filter{};
  filter.dbcc_size = sizeof filter;
  filter.dbcc_devicetype = platform::DBT_DEVTYP_DEVICEINTERFACE;
  filter.dbcc_classguid = InterfaceClassGuid;
  return filter;
}

TEST(DeviceNotificationsOnWine, AWindowIsRegisteredAndNoWindowIsNot) {
  MessageWindow window;
  auto filter = HidFilter();
  platform::HDEVNOTIFY registration = platform::RegisterDeviceNotificationUM(
      window.Handle(), &filter, platform::DEVICE_NOTIFY_WINDOW_HANDLE);
  EXPECT_NE(registration, nullptr);
  if (registration != nullptr) UnregisterDeviceNotification(registration);
  EXPECT_EQ(platform::RegisterDeviceNotificationUM(nullptr, &filter,
                                                   platform::DEVICE_NOTIFY_WINDOW_HANDLE),
            nullptr);
}

TEST(DeviceNotificationsOnWine, OnlyTheFourEventsReachDeviceChangeThroughTheListener) {
  std::vector<std::uintptr_t> windowSaw;  // the window's own procedure
  std::vector<std::uintptr_t> workerSaw;  // what windowSaw held when the worker ran
  MessageWindow window([&](WindowHandle, std::uint32_t msg, std::uintptr_t wParam,
                           std::intptr_t) -> std::intptr_t {
    if (msg == kWmDeviceChange) windowSaw.push_back(wParam);
    return 0;
  });

  // The virtual mouse is found and opens, but does not answer: every re-examination ends
  // unusable with error 6, which shows that DeviceChange ran.
  VexoDevice device;
  EXPECT_FALSE(device.Init(kVirtualMouseId, window.Handle()));
  device.DeviceLastError();
  DeviceMessageListener listener(window.Handle(), [&] {
    workerSaw.push_back(windowSaw.empty() ? 0 : windowSaw.back());
    device.DeviceChange();
  });

  auto send = [&](std::uintptr_t code) { SendMessageW(window.Handle(), kWmDeviceChange, code, 0); };
  const std::uintptr_t passedOnOnly[] = {platform::DBT_DEVNODES_CHANGED,
                                         platform::DBT_DEVICEQUERYREMOVE, 0x8006};
  for (auto code : passedOnOnly) send(code);
  window.Post(kWmApp, kDbtDeviceArrival);
  EXPECT_TRUE(PumpMessages());
  EXPECT_EQ(windowSaw.size(), 3U);
  EXPECT_TRUE(workerSaw.empty());
  EXPECT_EQ(device.DeviceLastError(), 0);

  const std::uintptr_t selected[] = {kDbtDeviceArrival, kDbtDeviceRemovePending,
                                     kDbtDeviceRemoveComplete, kDbtConfigChanged};
  for (auto code : selected) {
    send(code);
    ASSERT_FALSE(workerSaw.empty()) << "event " << code;
    EXPECT_EQ(workerSaw.back(), code) << "the window's procedure had it first";
    EXPECT_EQ(device.DeviceLastError(), 6) << "event " << code;
  }
  // A code without a record may also come posted, through the thread's loop.
  ASSERT_TRUE(window.Post(kWmDeviceChange, kDbtConfigChanged));
  EXPECT_TRUE(PumpMessages());
  EXPECT_EQ(workerSaw.size(), 5U);
  EXPECT_EQ(device.DeviceLastError(), 6);
  EXPECT_TRUE(MessageBoxTexts().empty());
  device.Final();
}

}  // namespace
}  // namespace VexoLib::testing
