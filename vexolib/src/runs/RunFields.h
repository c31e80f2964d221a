// Where a run shows in the device object's public members: the outcome field of its kind
// (TiloProgramThreadResults, WriteRequestThreadResults, ReadRequestThreadResults), its thread's
// slot and the supervision state that settles it. Every store a run makes into those members
// goes through here, so each member is derived from the run in this one place.
#pragma once

#include <atomic>
#include <cstdint>

#include "../DeviceState.h"
#include "Run.h"

namespace VexoLib::runs {

WorkerInput<std::uint8_t>& OutcomeField(VexoDevice::State& d, RunKind kind);
ThreadSlot& ThreadOf(VexoDevice::State& d, RunKind kind);
// The applicationState under which the supervision worker settles a run of the kind.
std::uint8_t SettledAs(RunKind kind);
// How long a blocking starter waits for a run of the kind.
std::uint32_t StarterWaitMs(RunKind kind);
// Whether the starter's deadline decides the run's own waits (see Run::SetStarterDeadline): for
// the exchanges, whose one transfer waits as long as the starter does.
bool StarterDecides(RunKind kind);

// A step of a run under way (a programming run's erase, its packets): the field, unless
// abandoned. False once abandoned.
bool Advance(VexoDevice::State& d, Run& run, std::uint8_t underWay);

// The run's end: `store` (what else the kind shows: an answer in rd_buffer, a report), then the
// outcome field, last and with release order, so that a reader of the field finds the rest
// complete. False when the run was abandoned first.
template <class Store>
bool End(VexoDevice::State& d, Run& run, std::uint8_t outcome, Store&& store) {
  return run.End(outcome, [&] {
    store();
    OutcomeField(d, run.Kind()).store(outcome, std::memory_order_release);
  });
}
inline bool End(VexoDevice::State& d, Run& run, std::uint8_t outcome) {
  return End(d, run, outcome, [] {});
}

// What a blocking starter that gave its run up shows: the kind's abandoned outcome, and for a
// programming run no progress and the abandonment in its report.
void GivenUp(VexoDevice::State& d, RunKind kind);

}  // namespace VexoLib::runs
