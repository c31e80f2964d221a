// The bootloader programming run: its start (runs/RunStart.h), its claim on the device, the
// conversation (programming/Conversation.h) and its end. Its diagnostics go to the debugger
// output only, or to the host's sink.
#include <memory>
#include <utility>

#include "Codes.h"
#include "DeviceOps.h"
#include "hid/TracedHid.h"
#include "programming/Conversation.h"
#include "runs/RunFields.h"
#include "runs/RunStart.h"

namespace VexoLib {

using namespace codes;
using namespace programming;

namespace {

constexpr std::int32_t kNoProgress = -1;

// Holds the device against other processes for the whole run. A device that another
// process's run holds is not touched at all; one that cannot be claimed for another reason
// cannot be opened either, and the run's opens then show that as before. The report as the run
// left it, with its ending.
std::pair<Ending, ProgrammingReport> ClaimAndConverse(State& d, const RunInputs& in, Run& run,
                                                      const Diagnostics& say) {
  const auto claimed = hid::Claim(PathOf(in.record));
  if (claimed.error == platform::HidOpenError::Busy) {
    // Another program's run took the device after this object's Init found it free: told as
    // Init tells it, so that the host can say why its run failed.
    ProgrammingReport report;
    report.cause = ProgrammingCause::InUse;
    run.Publish([&] { d.deviceInUse = true; });
    return {Ending::Failed, report};
  }
  Conversation conversation(d, in, run, say);
  const Ending ending = conversation.Converse();
  return {ending, conversation.Told()};
}

void TiloProgramThreadStart(State& d, const RunInputs& in, Run& run) {
  const Diagnostics say(in.sink);
  say("\nUPDATE STARTED\n");
  const auto told = run.Publish([&] { d.programmingProgress = 0; })
                        ? ClaimAndConverse(d, in, run, say)
                        : std::pair{Ending::Abandoned, ProgrammingReport{}};
  const Ending ending = told.first;
  ProgrammingReport report = told.second;
  // An abandoned run ends quietly: its caller has taken over its members.
  const auto end = [&](std::uint8_t outcome) {
    return runs::End(d, run, outcome, [&] {
      // The phase and the packets stay as the run left them, so that a tick that comes after
      // the end still announces the last of them before the end.
      d.programmingProgress = kNoProgress;
      const std::lock_guard lock(d.reportMutex);
      d.lastProgrammingReport = report;
    });
  };
  switch (ending) {
    case Ending::Completed:
      report.step = ProgrammingStep::None;
      report.cause = ProgrammingCause::None;
      if (end(kRunCompleted)) say("\nUPDATE COMPLETED\n");
      break;
    case Ending::Failed:
      if (end(kRunFailed)) say("\nUPDATE FAILED\n");
      break;
    case Ending::Abandoned:
      break;
  }
}

}  // namespace

std::int32_t VexoDevice::TiloProgram(bool blocking) {
  State& d = *d_;
  // Filled after the busy test, read by the run's thread for as long as it runs.
  const auto in = std::make_shared<RunInputs>();
  runs::RunStart start{RunKind::Programming, blocking, {}, {}};
  start.prepare = [&d, &inputs = *in]() -> std::optional<std::int32_t> {
    inputs.memory = d.memory;
    inputs.record = d.DetailedInterfaceDataStructure;
    inputs.sink = d.textSink;
    {
      const std::lock_guard lock(d.reportMutex);
      d.lastProgrammingReport = {};
    }
    // Before Init and after Final there is no image to program: a run that fails at once.
    if (!inputs.memory) {
      d.TiloProgramThreadResults = kRunFailed;
      return kNotCompleted;
    }
    return std::nullopt;
  };
  State* state = &d;
  start.body = [state, in](const std::shared_ptr<Run>& run) { TiloProgramThreadStart(*state, *in, *run); };
  const runs::Started started = runs::Start(d, std::move(start));
  if (started.code != kStarted || !blocking) return started.code;
  // The run's own outcome, not the member: the supervision worker may have settled that.
  return started.outcome == kRunCompleted ? kStarted : kNotCompleted;
}

ProgrammingReport VexoDevice::LastProgrammingReport() const {
  const std::lock_guard lock(d_->reportMutex);
  return d_->lastProgrammingReport;
}

}  // namespace VexoLib
