// vexo ping: the bridge's ping command, once the update timer counts the bridge as attached.
#include <vexolib/MessageLoop.h>

#include "Attach.h"
#include "Commands.h"

namespace Vexo {

namespace {

// The commands go out only once a tick of the update timer has seen the bridge attached:
// the loop runs until that tick announces it.
void AwaitAttachment(VexoLib::VexoDevice& device) {
  const VexoLib::DeviceStatusEventHandler announced(
      [](VexoLib::Component&, const VexoLib::DeviceStatusEventArgs& e) {
        if (e.StatusCode() == VexoLib::kStatusAttached) VexoLib::PostQuit(0);
      });
  device.add_OnDeviceStatusChanged(announced);
  VexoLib::RunMessageLoop();
  device.remove_OnDeviceStatusChanged(announced);
}

}  // namespace

int Ping(const Invocation& inv, Report& report) {
  VexoLib::VexoDevice device;
  const FinalOnExit final(device);
  int exitCode = 0;
  const auto bridge = Attach(device, inv, report, exitCode);
  if (!bridge) return exitCode;
  AwaitAttachment(device);
  if (!device.Ping()) {
    return report.End(Result::NoAnswer, "the bridge at " + bridge->path + " did not take the ping");
  }
  report.Say("ping: the bridge at " + bridge->path + " took it");
  return report.End(Result::Ok);
}

}  // namespace Vexo
