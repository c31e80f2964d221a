// The emulated node's command line: where it is mounted, what it records, and the settings of
// the emulated bridge and unit (faults included).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "VexoBridge.h"

namespace vexo_node {

struct Options {
  std::string mountDir;
  std::string nodeName = "hidraw";
  std::string framesOut;     // every report written, one line each, as it arrives
  std::string flashOut;      // the unit's flash at the end
  std::string readyFifo;     // "ready" is written here once the node can be opened
  std::string syslogSocket;  // a /dev/log of our own: the program's debugger output lands here
  std::string debugLog = "-";
  std::vector<std::string> removeOnVanish;  // what the kernel would take away with the device

  VexoLib::emulator::VexoSettings bridge;
  VexoLib::emulator::Transport transport;
  std::optional<std::size_t> vanishAfterFrames;
  std::optional<std::size_t> wrongEchoAtFrame;
  std::optional<std::size_t> silentAtFrame;
  // Answers reach the readers this long after the write that caused them (0: inside the write).
  std::uint32_t answerDelayMs = 0;
  // Non-zero: the answers to the first target-information requests are held until this many of
  // them have come, then all go out at once; so that programs started together all pass their
  // Init before any of them goes on.
  std::size_t holdQueries = 0;
  // A trace to replay as the bridge's answers (emulator/TraceReplay.h), and where to write its
  // verdict at the end.
  std::string replay;
  std::string replayVerdict;
};

// Exits with a usage text on a bad command line.
Options ParseOptions(int argc, char** argv);

}  // namespace vexo_node
