// vexo-emulated-node: the emulated Vexo bridge, with the Tilo unit behind it, served as a
// hidraw-like FUSE file for the real program to open. See tools/with-emulated-device.
#include <cstdio>
#include <memory>

#include "HidrawNode.h"
#include "Options.h"
#include "RunRecord.h"
#include "SyslogCatcher.h"
#include "TiloUnit.h"
#include "VexoBridge.h"

int main(int argc, char** argv) {
  const auto options = vexo_node::ParseOptions(argc, argv);

  VexoLib::emulator::VexoBridge bridge;
  bridge.settings = options.bridge;
  bridge.transport = options.transport;
  auto& faults = bridge.Unit().faults;
  faults.vanishAfterFrames = options.vanishAfterFrames;
  faults.wrongEchoAtFrame = options.wrongEchoAtFrame;
  faults.silentAtFrame = options.silentAtFrame;

  std::unique_ptr<vexo_node::SyslogCatcher> catcher;
  if (!options.syslogSocket.empty()) {
    catcher = std::make_unique<vexo_node::SyslogCatcher>(options.syslogSocket, options.debugLog);
    if (!catcher->Running()) std::fprintf(stderr, "vexo-emulated-node: no syslog socket\n");
  }

  vexo_node::RunRecord record(options.framesOut);
  vexo_node::HidrawNode node(options, bridge, record);
  const int result = node.Run();

  if (!options.flashOut.empty() &&
      !vexo_node::RunRecord::WriteFlash(options.flashOut, bridge.Unit().Flash())) {
    std::fprintf(stderr, "vexo-emulated-node: cannot write %s\n", options.flashOut.c_str());
    return 1;
  }
  return result;
}
