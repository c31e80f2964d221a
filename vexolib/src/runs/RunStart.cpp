#include "RunStart.h"

#include "../Codes.h"
#include "RunFields.h"

namespace VexoLib::runs {

using namespace codes;

namespace {

// An abandoned run's transfers are cancelled, so it ends at once; waiting this long for its
// thread lets the next start find it ended instead of busy. Bounded, in case the system is
// slow to give up a transfer.
constexpr std::uint32_t kAbandonedEndMs = 1000;

// Those who ask after a run how it ended: ReadRequestOutcome, and the end's notification of a
// programming run started without blocking.
void Remember(VexoDevice::State& d, const RunStart& start, const std::shared_ptr<Run>& run) {
  if (start.kind == RunKind::Read) d.lastReadRequest.Set(run);
  if (start.kind == RunKind::Programming && !start.blocking) d.lastNonBlockingRun.Set(run);
}

}  // namespace

Started Start(VexoDevice::State& d, RunStart start) {
  if (d.RunMode != 0) return {kNotInApplicationMode, std::nullopt};
  // Both stores come before the busy test.
  d.applicationState = SettledAs(start.kind);
  OutcomeField(d, start.kind) = kUnderWay;
  ThreadSlot& slot = ThreadOf(d, start.kind);
  if (slot.Busy(kEndedRunReturnMs)) return {kStillRunning, std::nullopt};
  if (start.prepare) {
    if (const auto refused = start.prepare()) return {*refused, std::nullopt};
  }

  auto run = std::make_shared<Run>(start.kind);
  // Fixed before the thread exists, so the run's waits end after it whenever it runs.
  const std::uint64_t deadline = platform::NowMs() + StarterWaitMs(start.kind);
  if (start.blocking && StarterDecides(start.kind)) run->SetStarterDeadline(deadline);
  d.runs.Add(run);
  Remember(d, start, run);
  auto thread = std::make_shared<Thread>([run, body = std::move(start.body)] {
    body(run);
    run->Finished();
  });
  slot.Set(thread, run);
  d.Keep(thread);

  if (!start.blocking) return {kStarted, std::nullopt};
  if (thread->WaitUntil(deadline)) return {kStarted, run->Outcome()};
  if (const auto outcome = run->Abandon()) return {kStarted, outcome};  // it ended just in time
  GivenUp(d, start.kind);
  thread->WaitFor(kAbandonedEndMs);
  return {kNotCompleted, std::nullopt};
}

}  // namespace VexoLib::runs
