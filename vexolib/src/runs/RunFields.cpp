/*
 * Maps a run's kind to the members that show it and stores the under-way and given-up values
 * there. Advance goes through Run::Publish, so an abandoned run changes nothing. GivenUp stores
 * directly: runs::Start calls it after Abandon has returned no outcome, when the run can no longer
 * overwrite these values.
 */
#include "RunFields.h"

#include "../Codes.h"

namespace VexoLib::runs {

using namespace codes;

WorkerInput<std::uint8_t>& OutcomeField(VexoDevice::State& d, RunKind kind) {
  switch (kind) {
    case RunKind::Write:
      return d.WriteRequestThreadResults;
    case RunKind::Read:
      return d.ReadRequestThreadResults;
    // Programming leaves the switch for the return after it, so every path yields a field; the
    // other switches here follow the same pattern.
    case RunKind::Programming:
      break;
  }
  return d.TiloProgramThreadResults;
}

ThreadSlot& ThreadOf(VexoDevice::State& d, RunKind kind) {
  switch (kind) {
    case RunKind::Write:
      return d.WriteRequestThread;
    case RunKind::Read:
      return d.ReadRequestThread;
    case RunKind::Programming:
      break;
  }
  return d.TiloProgramThread;
}

std::uint8_t SettledAs(RunKind kind) {
  switch (kind) {
    case RunKind::Write:
      return kStateWrite;
    case RunKind::Read:
      return kStateRead;
    case RunKind::Programming:
      break;
  }
  return kStateProgramming;
}

std::uint32_t StarterWaitMs(RunKind kind) {
  switch (kind) {
    case RunKind::Write:
      return kWriteRequestWaitMs;
    case RunKind::Read:
      return kReadRequestWaitMs;
    case RunKind::Programming:
      break;
  }
  return kBlockingRunWaitMs;
}

// For a programming run Start therefore sets no deadline, and Run::WaitMs returns the asked time
// unchanged.
bool StarterDecides(RunKind kind) { return kind != RunKind::Programming; }

bool Advance(VexoDevice::State& d, Run& run, std::uint8_t underWay) {
  return run.Publish([&] { OutcomeField(d, run.Kind()) = underWay; });
}

void GivenUp(VexoDevice::State& d, RunKind kind) {
  switch (kind) {
    case RunKind::Write:
      d.WriteRequestThreadResults = kWriteAbandoned;
      return;
    case RunKind::Read:
      d.ReadRequestThreadResults = kReadAbandoned;
      return;
    case RunKind::Programming:
      break;
  }
  // These two stores come before reportMutex is taken, so a reader holding that lock can find them
  // changed while the report still has its earlier cause.
  d.TiloProgramThreadResults = kRunAbandoned;
  d.programmingProgress = -1;
  // Where the run had got to, as it last told it.
  const std::lock_guard lock(d.reportMutex);
  d.lastProgrammingReport.cause = ProgrammingCause::Abandoned;
}

}  // namespace VexoLib::runs
