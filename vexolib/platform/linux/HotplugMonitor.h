// Watches a /dev directory for hidraw nodes that appear, go, or become accessible, and reports
// each as an arrival or a removal.
//
// inotify rather than kernel uevents: it needs no privilege, works inside containers and mount
// namespaces, and sees the moment udev has applied a rule's permissions to a node. That matters
// because udev grants the logged-in user access a little after the node appears: an arrival
// reported only at creation would find a node the user cannot open yet, and the device would
// stay unusable until the next change.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "UniqueFd.h"

namespace VexoLib::platform::linux_backend {

enum class HidChange { Arrival, Removal };

class HotplugMonitor {
 public:
  // Called on the monitor's own thread.
  using Callback = std::function<void(HidChange change)>;

  // Null when the directory cannot be watched.
  static std::unique_ptr<HotplugMonitor> Start(std::filesystem::path devDir, Callback callback);
  ~HotplugMonitor();
  HotplugMonitor(const HotplugMonitor&) = delete;
  HotplugMonitor& operator=(const HotplugMonitor&) = delete;

 private:
  HotplugMonitor(std::filesystem::path devDir, Callback callback, UniqueFd inotify, UniqueFd stop);
  void Run();
  void Handle(std::uint32_t mask, const std::string& name);
  [[nodiscard]] bool Accessible(const std::string& name) const;

  const std::filesystem::path dir_;
  const Callback callback_;
  UniqueFd inotify_;
  UniqueFd stop_;
  std::map<std::string, bool> accessible_;  // the monitor thread's own, after construction
  std::thread thread_;
};

}  // namespace VexoLib::platform::linux_backend
