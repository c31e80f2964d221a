/*
 * Chooses one bridge, examines it, records it in the report and initialises the device at that
 * very path. Each failing step leaves its code in exitCode and returns nullopt; on success
 * exitCode is left untouched.
 */
#include "Attach.h"

#include "BridgeFacts.h"
#include "Choice.h"

namespace Vexo {

std::optional<VexoLib::BridgeInfo> Attach(VexoLib::VexoDevice& device, const Invocation& inv,
                                          Report& report, int& exitCode) {
  const auto chosen = ChooseBridge(inv, report, exitCode);
  if (!chosen) return std::nullopt;
  const VexoLib::BridgeInfo bridge = VexoLib::ExamineBridge(chosen->path);
  report.Set("bridge", BridgeJson(bridge));
  if (bridge.state != VexoLib::BridgeState::Attached) {
    exitCode = report.End(ResultOf(bridge.state), WhyNot(bridge));
    return std::nullopt;
  }
  // The bridge may have changed since it was examined, so a failure here is explained from the
  // device object, not from `bridge`.
  if (!device.InitAt(inv.id, bridge.path, nullptr)) {
    std::string why;
    const Result result = ResultOfFailedInit(device, why);
    exitCode = report.End(result, why);
    return std::nullopt;
  }
  return bridge;
}

}  // namespace Vexo
