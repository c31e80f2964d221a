// vexo info: the bridge Init picks, examined.
#include "BridgeFacts.h"
#include "Commands.h"

namespace Vexo {

int Info(const Invocation& inv, Report& report) {
  report.Set("id", inv.id);
  const auto bridge = ExamineFirstBridge(inv.id);
  if (!bridge) {
    report.Set("bridge", nullptr);
    return report.End(Result::NoBridge, "no HID interface matches " + inv.id);
  }
  report.Set("bridge", BridgeJson(*bridge));
  report.Say("path:         " + bridge->path);
  report.Say("hardware ID:  " + bridge->hardwareId);
  report.Say("state:        " + BridgeStateText(*bridge));
  if (!bridge->firmwareVersion.empty()) {
    report.Say("firmware:     " + bridge->firmwareVersion);
    report.Say("run mode:     " + std::to_string(bridge->runMode));
  }
  return report.End(ResultOf(bridge->state), WhyNot(*bridge));
}

}  // namespace Vexo
