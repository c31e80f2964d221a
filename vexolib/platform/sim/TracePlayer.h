// A recorded trace as the simulated platform's devices: the interfaces of its first
// enumeration, the bridge among them answering as the trace's did (emulator/TraceReplay.h),
// the others present as devices nobody may open. A test is then a trace, the host's calls and
// the outcome the trace's host saw; Verdict tells where the host did otherwise.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "SimWorld.h"
#include "TraceReplay.h"

namespace VexoLib::sim {

class PlayedTrace {
 public:
  PlayedTrace(World& world, const emulator::Trace& trace);

  [[nodiscard]] const std::shared_ptr<emulator::VexoBridge>& Bridge() const { return bridge_; }
  // Where the host did what the trace's did not: its first write that differs, or the first
  // recorded write it never made; none when it made exactly the trace's writes.
  [[nodiscard]] std::optional<std::string> Verdict() const;

 private:
  std::shared_ptr<emulator::VexoBridge> bridge_ = std::make_shared<emulator::VexoBridge>();
  std::shared_ptr<emulator::TraceReplay> replay_;
};

}  // namespace VexoLib::sim
