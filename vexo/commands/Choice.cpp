#include "Choice.h"

#include <algorithm>
#include <string>

namespace Vexo {

namespace {

nlohmann::json Candidates(const std::vector<VexoLib::BridgeInfo>& found) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& bridge : found) list.push_back({{"path", bridge.path}, {"hardwareId", bridge.hardwareId}});
  return list;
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

std::optional<VexoLib::BridgeInfo> ChooseBridge(const Invocation& inv,
                                                const std::vector<VexoLib::BridgeInfo>& found,
                                                Report& report, int& exitCode) {
  if (!inv.path.empty()) {
    const auto chosen = std::find_if(found.begin(), found.end(),
                                     [&](const VexoLib::BridgeInfo& b) { return b.path == inv.path; });
    if (chosen != found.end()) return *chosen;
    report.Set("bridge", nullptr);
    report.Set("candidates", Candidates(found));
    exitCode = report.End(Result::NoBridge, "no bridge that matches " + inv.id + " is at " + inv.path +
                                                (found.empty() ? "" : " (bridges: " + Paths(found) + ")"));
    return std::nullopt;
  }
  if (found.empty()) {
    report.Set("bridge", nullptr);
    exitCode = report.End(Result::NoBridge, "no bridge found (no HID device matches " + inv.id + ")");
    return std::nullopt;
  }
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
