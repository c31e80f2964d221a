// The windows that hear of HID interfaces coming and going, all told by one watch on a /dev
// folder: kWmDeviceChange with kDbtDeviceArrival or kDbtDeviceRemoveComplete, posted to each.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "../Platform.h"
#include "HotplugMonitor.h"

namespace VexoLib::platform::linux_backend {

class HidChangeNotifier {
 public:
  explicit HidChangeNotifier(std::string devDir);
  ~HidChangeNotifier() = default;
  HidChangeNotifier(const HidChangeNotifier&) = delete;
  HidChangeNotifier& operator=(const HidChangeNotifier&) = delete;

  // Starts the watch with the first window. False when the folder cannot be watched. A window
  // is told once however often it subscribes, until a post to it fails: then it has gone.
  bool Subscribe(WindowHandle window);

 private:
  void Post(HidChange change);

  const std::string devDir_;
  std::mutex mutex_;
  std::vector<WindowHandle> windows_;
  // Last, so that its thread has stopped before the list it reads goes.
  std::unique_ptr<HotplugMonitor> monitor_;
};

}  // namespace VexoLib::platform::linux_backend
