#include "HidChanges.h"

#include <algorithm>

namespace VexoLib::platform {

namespace linux_backend {

HidChangeNotifier::HidChangeNotifier(std::string devDir) : devDir_(std::move(devDir)) {}

bool HidChangeNotifier::Subscribe(WindowHandle window) {
  std::lock_guard lock(mutex_);
  if (!monitor_) {
    monitor_ = HotplugMonitor::Start(devDir_, [this](HidChange change) { Post(change); });
    if (!monitor_) return false;
  }
  if (std::find(windows_.begin(), windows_.end(), window) == windows_.end()) {
    windows_.push_back(window);
  }
  return true;
}

void HidChangeNotifier::Post(HidChange change) {
  const std::uintptr_t event =
      change == HidChange::Arrival ? kDbtDeviceArrival : kDbtDeviceRemoveComplete;
  std::lock_guard lock(mutex_);
  std::erase_if(windows_, [&](WindowHandle window) {
    return !PostWindowMessage(window, kWmDeviceChange, event, 0);
  });
}

}  // namespace linux_backend

bool SubscribeToHidChanges(WindowHandle window) {
  if (window == nullptr) return false;
  // The message loop's windows are set up before the notifier, so that they outlive its watch,
  // which posts to them until it is stopped at exit.
  PostWindowMessage(nullptr, 0, 0, 0);
  static linux_backend::HidChangeNotifier notifier("/dev");
  return notifier.Subscribe(window);
}

}  // namespace VexoLib::platform
