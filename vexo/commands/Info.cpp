// vexo info: the chosen bridge, examined.
#include "BridgeFacts.h"
#include "Choice.h"
#include "Commands.h"

namespace Vexo {

int Info(const Invocation& inv, Report& report) {
  report.Set("id", inv.id);
  int exitCode = 0;
  // When no bridge is chosen, the exit code comes back through exitCode and nothing is examined.
  const auto chosen = ChooseBridge(inv, report, exitCode);
  if (!chosen) return exitCode;
  // Only the path is kept from the choice; every fact told below comes from this examination.
  const VexoLib::BridgeInfo bridge = VexoLib::ExamineBridge(chosen->path);
  report.Set("bridge", BridgeJson(bridge));
  report.Say("path:         " + bridge.path);
  report.Say("hardware ID:  " + bridge.hardwareId);
  if (!bridge.location.empty()) report.Say("port:         " + bridge.location);
  if (!bridge.serialNumber.empty()) report.Say("serial:       " + bridge.serialNumber);
  report.Say("state:        " + BridgeStateText(bridge));
  if (!bridge.firmwareVersion.empty()) {
    report.Say("firmware:     " + bridge.firmwareVersion);
    report.Say("run mode:     " + std::to_string(bridge.runMode));
  }
  // The facts are told first, so a bridge whose state gives a failing result is still described.
  return report.End(ResultOf(bridge.state), WhyNot(bridge));
}

}  // namespace Vexo
