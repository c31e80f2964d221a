// RegisterDeviceNotificationUM: a registered window receives WM_DEVICECHANGE with
// DBT_DEVICEARRIVAL or DBT_DEVICEREMOVECOMPLETE whenever a hidraw node comes or goes.
#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "../Platform.h"
#include "../common/DeviceInfoRecords.h"
#include "HotplugMonitor.h"

namespace VexoLib::platform {

namespace {

class Notifier {
 public:
  bool Register(HWND window) {
    std::lock_guard lock(mutex_);
    if (!monitor_) {
      monitor_ = linux_backend::HotplugMonitor::Start("/dev", [this](DWORD code) { Post(code); });
      if (!monitor_) return false;
    }
    if (std::find(windows_.begin(), windows_.end(), window) == windows_.end()) {
      windows_.push_back(window);
    }
    return true;
  }

 private:
  void Post(DWORD code) {
    std::vector<HWND> windows;
    {
      std::lock_guard lock(mutex_);
      windows = windows_;
    }
    for (HWND window : windows) PostMessageW(window, WM_DEVICECHANGE, code, 0);
  }

  std::mutex mutex_;
  std::vector<HWND> windows_;
  // Last, so that its thread has stopped before the list it reads goes.
  std::unique_ptr<linux_backend::HotplugMonitor> monitor_;
};

}  // namespace

HDEVNOTIFY RegisterDeviceNotificationUM(HANDLE recipient, void* notificationFilter, DWORD flags) {
  if (!records::IsWindowRegistration(recipient, notificationFilter, flags)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Lives until exit; registrations are never withdrawn.
  static Notifier notifier;
  if (!notifier.Register(recipient)) return nullptr;
  SetLastError(ERROR_SUCCESS);
  return recipient;
}

}  // namespace VexoLib::platform
