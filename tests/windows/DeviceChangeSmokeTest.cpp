// Device-change messages on the real user32: the registration of a window for HID interface
// notifications, and the device-change messages that reach a subclassed window, after the
// window's own procedure.
#include <gtest/gtest.h>

#include <vector>

#include "Platform.h"
#include "Win32Api.h"

namespace VexoLib::testing {
namespace {

using namespace platform;

// The system sends WM_DEVICECHANGE; it refuses to post the codes from 0x8000 on, whose lParam
// points to a record (ERROR_MESSAGE_SYNC_ONLY).
extern "C" __declspec(dllimport) win32::LRESULT __stdcall SendMessageW(
    win32::HWND window, win32::UINT msg, win32::WPARAM wParam, win32::LPARAM lParam);

TEST(DeviceNotificationsOnWine, AWindowIsSubscribedAndNoWindowIsNot) {
  WindowHandle window = CreateMessageWindow(
      [](WindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t) -> std::intptr_t {
        return 0;
      });
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(SubscribeToHidChanges(window));
  EXPECT_FALSE(SubscribeToHidChanges(nullptr));
  EXPECT_TRUE(DestroyMessageWindow(window));
}

TEST(DeviceNotificationsOnWine, DeviceChangesReachTheSubclassAfterTheWindowsOwnProcedure) {
  std::vector<std::uintptr_t> windowSaw;
  std::vector<std::uintptr_t> subclassSaw;  // what windowSaw held when the subclass saw one
  WindowHandle window = CreateMessageWindow(
      [&](WindowHandle, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t) -> std::intptr_t {
        if (msg == kWmDeviceChange) windowSaw.push_back(wParam);
        return 1;
      });
  ASSERT_NE(window, nullptr);
  WindowProc previous;
  previous = SubclassWindow(window, [&](WindowHandle w, std::uint32_t msg, std::uintptr_t wParam,
                                        std::intptr_t lParam) {
    const std::intptr_t result = previous(w, msg, wParam, lParam);
    if (msg == kWmDeviceChange) subclassSaw.push_back(windowSaw.empty() ? 0 : windowSaw.back());
    return result;
  });
  ASSERT_TRUE(previous);
  for (const std::uintptr_t code : {kDbtDeviceArrival, kDbtDeviceRemoveComplete}) {
    EXPECT_EQ(SendMessageW(window, kWmDeviceChange, code, 0), 1);
  }
  EXPECT_TRUE(PostWindowMessage(window, kWmDeviceChange, kDbtConfigChanged, 0));
  EXPECT_TRUE(PumpMessages());
  EXPECT_EQ(subclassSaw, (std::vector<std::uintptr_t>{kDbtDeviceArrival, kDbtDeviceRemoveComplete,
                                                      kDbtConfigChanged}));
  EXPECT_TRUE(DestroyMessageWindow(window));
}

}  // namespace
}  // namespace VexoLib::testing
