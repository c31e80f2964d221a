// user32 of the fake: device-notification registrations, which deliver what their filter asks
// for, and message boxes, which are recorded and closed at once.
#include <algorithm>
#include <cstring>

#include "FakeState.h"

namespace VexoLib::testing {

namespace {

using State = FakeWindows::State;
using namespace w;

constexpr DWORD kNotifyAllInterfaceClasses = 0x4;
constexpr std::size_t kFilterHeader = 12;  // size, device type, reserved

HDEVNOTIFY VEXO_WINAPI RegisterDeviceNotificationW(HANDLE recipient, void* notificationFilter,
                                                   DWORD flags) {
  State& s = Current();
  const std::lock_guard lock(s.mutex);
  if (s.Find<State::Window>(recipient) == nullptr) {
    return Fail(HDEVNOTIFY{nullptr}, ERROR_INVALID_WINDOW_HANDLE);
  }
  if ((flags & ~kNotifyAllInterfaceClasses) != DEVICE_NOTIFY_WINDOW_HANDLE ||
      notificationFilter == nullptr) {
    return Fail(HDEVNOTIFY{nullptr}, ERROR_INVALID_PARAMETER);
  }
  DEV_BROADCAST_DEVICEINTERFACE_W header{};
  std::memcpy(&header, notificationFilter, kFilterHeader);
  // A device-interface filter holds at least the record up to its name; the system copies it
  // as long as its size says.
  if (header.dbcc_devicetype != DBT_DEVTYP_DEVICEINTERFACE ||
      header.dbcc_size < sizeof(DEV_BROADCAST_DEVICEINTERFACE_W)) {
    return Fail(HDEVNOTIFY{nullptr}, ERROR_INVALID_DATA);
  }
  const auto* bytes = static_cast<const std::uint8_t*>(notificationFilter);
  State::Registration registration{recipient, {bytes, bytes + header.dbcc_size}, flags};
  return Fail(s.Add(std::move(registration)), ERROR_SUCCESS);
}

int VEXO_WINAPI MessageBoxW(HWND owner, const WCHAR* text, const WCHAR* caption, UINT type) {
  State& s = Current();
  const std::lock_guard lock(s.mutex);
  s.boxes.push_back({owner, text == nullptr ? u"" : text,
                     caption == nullptr ? std::nullopt : std::optional<std::u16string>(caption),
                     type});
  return IDOK;
}

}  // namespace

RegisterDeviceNotificationWFn FakeWindows::RegisterDeviceNotification() {
  return RegisterDeviceNotificationW;
}

MessageBoxWFn FakeWindows::MessageBox() { return MessageBoxW; }

}  // namespace VexoLib::testing
