// Finds the Vexo device among the present HID interfaces by the first hardware ID of each, and
// keeps the path of the interface found.
#include <exception>
#include <memory>

#include "../platform/Platform.h"
#include "DeviceOps.h"
#include "hid/TracedHid.h"
#include "text/InvariantCase.h"

namespace VexoLib {

namespace {

std::int32_t Search(State& d) {
  const std::string wanted = LowerInvariant(d.device_id);
  // Of several matching interfaces the first the system lists wins, unless InitAt chose one;
  // an empty identifier matches the first interface of all.
  for (const auto& iface : hid::Enumerate({wanted, d.chosen_path})) {
    if (!d.chosen_path.empty() && iface.path != d.chosen_path) continue;
    if (!FirstHardwareIdContains(iface, wanted)) continue;
    // A new record: a thread that still opens the one it replaces keeps that one.
    d.DetailedInterfaceDataStructure = std::make_shared<const std::string>(iface.path);
    return 1;
  }
  return 0;
}

}  // namespace

bool FirstHardwareIdContains(const platform::HidInterface& iface, const std::string& wantedLower) {
  const std::string first = iface.hardwareIds.empty() ? std::string() : iface.hardwareIds.front();
  return LowerInvariant(first).find(wantedLower) != std::string::npos;
}

std::int32_t CheckIfPresentAndGetUSBDevicePath(State& d) {
  try {
    return Search(d);
  } catch (const std::exception& e) {
    ShowErrorMessage(e.what());
  } catch (...) {
    ShowErrorMessage("Unknown error during device discovery.");
  }
  return 0;
}

}  // namespace VexoLib
