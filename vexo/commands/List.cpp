// vexo list: every bridge that matches the identifier, each examined: opened, and asked for its
// firmware version and run mode.
#include <algorithm>
#include <vector>

#include "BridgeFacts.h"
#include "Commands.h"

namespace Vexo {

namespace {

std::string Padded(const std::string& text, std::size_t width) {
  return text + std::string(width > text.size() ? width - text.size() : 0, ' ');
}

}  // namespace

int List(const Invocation& inv, Report& report) {
  const std::vector<VexoLib::BridgeInfo> bridges = VexoLib::ListBridges(inv.id);
  report.Set("id", inv.id);
  nlohmann::json listed = nlohmann::json::array();
  for (const auto& bridge : bridges) listed.push_back(BridgeJson(bridge));
  report.Set("bridges", listed);
  if (bridges.empty()) return report.End(Result::NoBridge, "no bridge found (no HID device matches " + inv.id + ")");

  // The hardware ID is the same for every bridge of a kind: where each one is plugged and its
  // serial tell them apart (info and the JSON document show the ID).
  std::size_t pathWidth = 4;
  std::size_t portWidth = 4;
  std::size_t serialWidth = 6;
  const auto shown = [](const std::string& text) { return text.empty() ? std::string("-") : text; };
  for (const auto& bridge : bridges) {
    pathWidth = std::max(pathWidth, bridge.path.size());
    portWidth = std::max(portWidth, shown(bridge.location).size());
    serialWidth = std::max(serialWidth, shown(bridge.serialNumber).size());
  }
  report.Say(Padded("PATH", pathWidth) + "  " + Padded("PORT", portWidth) + "  " + Padded("SERIAL", serialWidth) +
             "  STATE");
  for (const auto& bridge : bridges) {
    report.Say(Padded(bridge.path, pathWidth) + "  " + Padded(shown(bridge.location), portWidth) + "  " +
               Padded(shown(bridge.serialNumber), serialWidth) + "  " + BridgeStateText(bridge));
  }
  return report.End(Result::Ok);
}

}  // namespace Vexo
