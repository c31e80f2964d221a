// What the windowed updater knows at a moment, in its own terms: the bridge, the stage of the
// update, and where a run stands or how it ended. Describe turns it into the window's texts.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "run/FailureFacts.h"

namespace TiloWindow {

enum class BridgeStatus {
  Looking,       // before the first look
  Absent,        // none attached
  Ready,         // attached and running its application: the update can start
  Unplugged,     // it was ready and has gone
  OtherRunMode,  // attached, answering in another run mode
  InUse,         // another program's update holds it
  CannotOpen,    // attached, but this program cannot open it
  NoAnswer,      // attached and opened, but it does not answer
};

enum class Stage {
  Idle,       // no run yet
  Running,    // the unit is being programmed
  Completed,  // the last run completed
  Failed,     // the last run failed, or could not start
};

struct UpdaterState {
  BridgeStatus bridge = BridgeStatus::Looking;
  std::string firmwareVersion;  // of a ready bridge
  std::int32_t runMode = -1;    // of a bridge in another run mode, when it told
  bool testImage = false;       // the build carries the test image

  Stage stage = Stage::Idle;
  // Running: what the run does (the library's phase, 0 before the first), the packet it is at
  // and the image's packets, the per-cent shown and the time left.
  int phase = 0;
  std::uint32_t packet = 0;
  std::uint32_t packets = 0;
  int percent = 0;
  std::chrono::milliseconds left{0};
  bool closeRefused = false;  // a close was asked for during this run
  // Completed: how long it took.
  std::chrono::milliseconds took{0};
  // Failed: where and why, or, for a run that could not start, why not.
  std::optional<Vexo::FailureFacts> failure;
  std::string notStarted;
};

}  // namespace TiloWindow
