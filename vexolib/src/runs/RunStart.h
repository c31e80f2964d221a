// The one way a run starts, for the exchanges and the programming run alike: the run-mode
// check, the kind's stores and busy test, the run's registration, its thread, and for a blocking
// start the wait and, when the wait runs out, the abandonment.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "../DeviceState.h"
#include "Run.h"

namespace VexoLib::runs {

struct Started {
  std::int32_t code = 0;  // codes::StartCode
  // A blocking start whose run ended within the wait: the run's own outcome.
  std::optional<std::uint8_t> outcome;
};

struct RunStart {
  RunKind kind;
  bool blocking = false;
  // After the busy test, before the run exists: a start code to refuse with (having stored
  // what the refusal shows), or none to go on.
  std::function<std::optional<std::int32_t>()> prepare;
  // The run's thread body; the run's end (Run::Finished) comes after it returns.
  std::function<void(const std::shared_ptr<Run>&)> body;
};

Started Start(VexoDevice::State& d, RunStart start);

}  // namespace VexoLib::runs
