#include "Attach.h"

#include "BridgeFacts.h"

namespace Vexo {

std::optional<VexoLib::BridgeInfo> Attach(VexoLib::VexoDevice& device, const std::string& id,
                                          Report& report, int& exitCode) {
  auto bridge = ExamineFirstBridge(id);
  if (!bridge) {
    report.Set("bridge", nullptr);
    exitCode = report.End(Result::NoBridge, "no HID interface matches " + id);
    return std::nullopt;
  }
  report.Set("bridge", BridgeJson(*bridge));
  if (bridge->state != VexoLib::BridgeState::Attached) {
    exitCode = report.End(ResultOf(bridge->state), WhyNot(*bridge));
    return std::nullopt;
  }
  if (!device.Init(id, nullptr)) {
    std::string why;
    const Result result = ResultOfFailedInit(device, why);
    exitCode = report.End(result, why);
    return std::nullopt;
  }
  return bridge;
}

}  // namespace Vexo
