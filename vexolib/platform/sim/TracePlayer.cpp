#include "TracePlayer.h"

#include <algorithm>
#include <cctype>

namespace VexoLib::sim {

namespace {

// The trace's bridge: the first interface whose first hardware ID names the Vexo device.
bool IsBridge(const emulator::TracedInterface& iface) {
  if (iface.hardwareIds.empty()) return false;
  std::string first = iface.hardwareIds.front();
  std::transform(first.begin(), first.end(), first.begin(), [](unsigned char c) { return std::tolower(c); });
  return first.find("vid_04d8&pid_f1c5") != std::string::npos;
}

}  // namespace

PlayedTrace::PlayedTrace(World& world, const emulator::Trace& trace)
    : replay_(std::make_shared<emulator::TraceReplay>(trace)) {
  emulator::PlayTrace(*bridge_, replay_);
  bool plugged = false;
  for (const auto& iface : trace.Interfaces()) {
    InterfaceSpec spec;
    spec.devicePath = iface.path;
    spec.hardwareIds = iface.hardwareIds;
    if (!plugged && IsBridge(iface)) {
      spec.device = bridge_;
      plugged = true;
    }
    world.Plug(spec);
  }
  // A trace that holds no enumeration (a host that was given the path): the bridge alone.
  if (!plugged) world.Plug(VexoInterface(bridge_));
}

std::optional<std::string> PlayedTrace::Verdict() const {
  if (auto difference = replay_->FirstDifference()) return difference;
  return replay_->Unreplayed();
}

}  // namespace VexoLib::sim
