// The first step of the commands that talk to the bridge: the chosen bridge (Choice.h) is
// examined and told ("bridge" in the JSON document), and only when it is attached is the device
// object initialised for it, and for it alone, so that the reasons for refusing it are told
// exactly.
#pragma once

#include <optional>
#include <string>

#include "cli/CommandLine.h"
#include "output/Report.h"
#include "vexolib/BridgeSurvey.h"
#include "vexolib/VexoDevice.h"

namespace Vexo {

// The attached bridge, with `device` initialised for it; nullopt once the report has ended
// the command (the exit code is then report.End's).
std::optional<VexoLib::BridgeInfo> Attach(VexoLib::VexoDevice& device, const Invocation& inv,
                                          Report& report, int& exitCode);

// Calls Final on the device object when the command leaves, however it leaves.
class FinalOnExit {
 public:
  explicit FinalOnExit(VexoLib::VexoDevice& device) : device_(device) {}
  ~FinalOnExit() { device_.Final(); }
  FinalOnExit(const FinalOnExit&) = delete;
  FinalOnExit& operator=(const FinalOnExit&) = delete;
  FinalOnExit(FinalOnExit&&) = delete;
  FinalOnExit& operator=(FinalOnExit&&) = delete;

 private:
  VexoLib::VexoDevice& device_;
};

}  // namespace Vexo
