/*
 * Narrows the bridges that match the identifier down to exactly one, or ends the command. When the
 * command line names a bridge, the list is filtered by Named and one must remain; otherwise the
 * list itself must hold one. Each refusal sets "bridge" to null before report.End, whose return
 * value becomes the exit code.
 */
#include "Choice.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace Vexo {

namespace {

nlohmann::json OrNull(const std::string& text) { return text.empty() ? nlohmann::json() : nlohmann::json(text); }

// Starts as an explicit array, so that an empty list is written as [] and not as null.
nlohmann::json Candidates(const std::vector<VexoLib::BridgeInfo>& found) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& bridge : found) {
    list.push_back({{"path", bridge.path},
                    {"hardwareId", bridge.hardwareId},
                    {"port", OrNull(bridge.location)},
                    {"serial", OrNull(bridge.serialNumber)}});
  }
  return list;
}

// "at /dev/hidraw4 with serial 0042 on port 1-4.2": what the line names.
std::string WhatIsNamed(const Invocation& inv) {
  // Each part brings its own leading space, so the result joins straight on to "is" or "bridges"
  // in the messages, and nothing is added for what was not given.
  std::string named;
  if (!inv.path.empty()) named += " at " + inv.path;
  if (!inv.serial.empty()) named += " with serial " + inv.serial;
  if (!inv.port.empty()) named += " on port " + inv.port;
  return named;
}

std::string Paths(const std::vector<VexoLib::BridgeInfo>& found) {
  std::string paths;
  for (const auto& bridge : found) paths += (paths.empty() ? "" : ", ") + bridge.path;
  return paths;
}

}  // namespace

std::vector<VexoLib::BridgeInfo> MatchingBridges(const Invocation& inv) {
  return VexoLib::FindBridges(inv.id);
}

bool NamesABridge(const Invocation& inv) { return !inv.path.empty() || !inv.serial.empty() || !inv.port.empty(); }

// An empty criterion accepts every bridge, and those given must all hold. The comparison is of
// exact text: another spelling of the same device path does not match.
bool Named(const Invocation& inv, const VexoLib::BridgeInfo& bridge) {
  return (inv.path.empty() || bridge.path == inv.path) && (inv.serial.empty() || bridge.serialNumber == inv.serial) &&
         (inv.port.empty() || bridge.location == inv.port);
}

std::optional<VexoLib::BridgeInfo> ChooseBridge(const Invocation& inv,
                                                const std::vector<VexoLib::BridgeInfo>& found,
                                                Report& report, int& exitCode) {
  if (NamesABridge(inv)) {
    std::vector<VexoLib::BridgeInfo> named;
    std::copy_if(found.begin(), found.end(), std::back_inserter(named),
                 [&](const VexoLib::BridgeInfo& b) { return Named(inv, b); });
    // Even a named bridge must be the only one, as two units may carry the same serial number.
    if (named.size() == 1) return named.front();
    report.Set("bridge", nullptr);
    // When nothing fits the name, all the bridges found are listed to pick from; otherwise only
    // those that fit. With three bridges found, a --port that fits none lists three and ends with
    // NoBridge; a --serial shared by two lists those two and ends with SeveralBridges.
    report.Set("candidates", Candidates(named.empty() ? found : named));
    if (named.empty()) {
      exitCode = report.End(Result::NoBridge, "no bridge that matches " + inv.id + " is" + WhatIsNamed(inv) +
                                                  (found.empty() ? "" : " (bridges: " + Paths(found) + ")"));
    } else {
      exitCode = report.End(Result::SeveralBridges, std::to_string(named.size()) + " bridges" + WhatIsNamed(inv) +
                                                        " match " + inv.id + "; choose one with --path: " +
                                                        Paths(named));
    }
    return std::nullopt;
  }
  // Without a name and without a match there is nothing to offer, so "candidates" is not set here.
  if (found.empty()) {
    report.Set("bridge", nullptr);
    exitCode = report.End(Result::NoBridge, "no bridge found (no HID device matches " + inv.id + ")");
    return std::nullopt;
  }
  // No guess is made between several bridges, not even the first in the system's order.
  if (found.size() > 1) {
    report.Set("bridge", nullptr);
    report.Set("candidates", Candidates(found));
    exitCode = report.End(Result::SeveralBridges,
                          std::to_string(found.size()) + " bridges match " + inv.id +
                              "; choose one with --path: " + Paths(found));
    return std::nullopt;
  }
  return found.front();
}

}  // namespace Vexo
