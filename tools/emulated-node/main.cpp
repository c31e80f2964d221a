// vexo-emulated-node: the emulated Vexo bridge, with the Tilo unit behind it, served as a
// hidraw-like FUSE file for the real program to open. See tools/with-emulated-device.
#include <cstdio>
#include <fstream>
#include <memory>
#include <variant>

#include "HidrawNode.h"
#include "Options.h"
#include "RunRecord.h"
#include "SyslogCatcher.h"
#include "TiloUnit.h"
#include "TraceReplay.h"
#include "VexoBridge.h"

// Sets up the model, the optional replay and the syslog socket, then serves the node and writes
// the results once Run has returned. The node refers to options, bridge and record, so they are
// declared before it. The exit code is 2 for a bad command line or trace, and 1 if serving or
// writing the flash fails.
int main(int argc, char** argv) {
  const auto options = vexo_node::ParseOptions(argc, argv);

  VexoLib::emulator::VexoBridge bridge;
  bridge.settings = options.bridge;
  bridge.transport = options.transport;
  auto& faults = bridge.Unit().faults;
  faults.vanishAfterFrames = options.vanishAfterFrames;
  faults.wrongEchoAtFrame = options.wrongEchoAtFrame;
  faults.silentAtFrame = options.silentAtFrame;

  std::shared_ptr<VexoLib::emulator::TraceReplay> replay;
  if (!options.replay.empty()) {
    std::ifstream text(options.replay, std::ios::binary);
    // Gives either the trace or a text that says what is wrong with it.
    auto trace = VexoLib::emulator::Trace::Read(text);
    if (const auto* problem = std::get_if<std::string>(&trace)) {
      std::fprintf(stderr, "vexo-emulated-node: %s: %s\n", options.replay.c_str(), problem->c_str());
      return 2;
    }
    // Shared, so that the verdict can still be asked of it after the run.
    replay = std::make_shared<VexoLib::emulator::TraceReplay>(std::get<VexoLib::emulator::Trace>(std::move(trace)));
    VexoLib::emulator::PlayTrace(bridge, replay);
  }

  std::unique_ptr<vexo_node::SyslogCatcher> catcher;
  if (!options.syslogSocket.empty()) {
    // Bound before Run writes its ready line, so a program started on that line finds the socket.
    // A failure is reported but does not stop the run.
    catcher = std::make_unique<vexo_node::SyslogCatcher>(options.syslogSocket, options.debugLog);
    if (!catcher->Running()) std::fprintf(stderr, "vexo-emulated-node: no syslog socket\n");
  }

  vexo_node::RunRecord record(options.framesOut);
  vexo_node::HidrawNode node(options, bridge, record);
  const int result = node.Run();

  if (replay && !options.replayVerdict.empty()) {
    // Writes that were not replayed are looked for only when no difference was found.
    auto verdict = replay->FirstDifference();
    if (!verdict) verdict = replay->Unreplayed();
    std::ofstream(options.replayVerdict) << (verdict ? *verdict : "every recorded write was made, as recorded") << '\n';
  }

  if (!options.flashOut.empty() &&
      !vexo_node::RunRecord::WriteFlash(options.flashOut, bridge.Unit().Flash())) {
    std::fprintf(stderr, "vexo-emulated-node: cannot write %s\n", options.flashOut.c_str());
    return 1;
  }
  return result;
}
