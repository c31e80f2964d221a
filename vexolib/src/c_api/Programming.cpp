// Programming the unit: a run started without blocking, whose progress and end the update
// timer announces on the bridge's thread. The blocking form runs that thread's loop until the
// end has been announced, so that a host without a loop of its own gets its progress too.
#include <memory>
#include <optional>

#include "Bridge.h"
#include "StartStatus.h"
#include "vexolib/DeviceEvents.h"
#include "vexolib/MessageLoop.h"
#include "vexolib/ProgrammingReport.h"

using VexoLib::capi::OnBridge;
using VexoLib::capi::WatchedRun;

namespace VexoLib::capi {

namespace {

static_assert(VEXO_PHASE_UPDATE_REQUEST == kPhaseUpdateRequest && VEXO_PHASE_ERASE == kPhaseErase &&
              VEXO_PHASE_ERASE_PAUSE == kPhaseErasePause && VEXO_PHASE_PROGRAMMING == kPhaseProgramming &&
              VEXO_PHASE_CLOSING == kPhaseClosing);
static_assert(VEXO_RUN_OUTCOME_BASE + kProgrammingFailed == VEXO_E_RUN_FAILED &&
              VEXO_RUN_OUTCOME_BASE + kProgrammingAbandoned == VEXO_E_RUN_ABANDONED);

constexpr std::int32_t kWholeWalk = 100;

vexo_status OutcomeOf(std::int32_t ending) {
  switch (ending) {
    case kProgrammingCompleted:
      return VEXO_OK;
    case kProgrammingFailed:
    case kProgrammingAbandoned:
      return static_cast<vexo_status>(VEXO_RUN_OUTCOME_BASE + ending);
    default:
      return VEXO_E_INTERNAL;
  }
}

void TellProgress(vexo_bridge& bridge, const WatchedRun& run) {
  if (run.progress == nullptr) return;
  vexo_progress now = run.now;
  now.packets_in_image = bridge.device.LastProgrammingReport().packetsInImage;
  const CallbackScope scope;
  run.progress(&now, run.user);
}

vexo_status Start(vexo_bridge& bridge, std::shared_ptr<WatchedRun> run) {
  if (bridge.RunUnderWay()) return VEXO_E_BUSY;
  if (!bridge.imageLoaded) return VEXO_E_NO_IMAGE;
  // Without waiting there is no "not completed": the image is known to be there.
  if (const vexo_status status = StartStatus(bridge.device.TiloProgram(false), VEXO_E_INTERNAL); status != VEXO_OK) {
    return status;
  }
  // Its notifications come from this thread's loop, so none can come before this.
  bridge.run = std::move(run);
  return VEXO_OK;
}

}  // namespace

void Follow(vexo_bridge& bridge, std::int32_t source, std::int32_t code) {
  const std::shared_ptr<WatchedRun> run = bridge.run;
  if (!run || run->ended) return;
  vexo_progress& now = run->now;
  switch (source) {
    case kNotificationSourceProgramming:
      if (now.percent == code) return;
      now.percent = code;
      break;
    case kNotificationSourceProgrammingPhase:
      if (now.phase == code) return;
      now.phase = code;
      break;
    case kNotificationSourceProgrammingPackets:
      if (std::int32_t{0} > code || now.packets_answered == static_cast<std::uint32_t>(code)) return;
      now.packets_answered = static_cast<std::uint32_t>(code);
      break;
    case kNotificationSourceProgrammingEnded: {
      run->ended = true;
      run->outcome = OutcomeOf(code);
      // The walk's last per-cent may fall between two ticks: a completed run walked it all.
      if (run->outcome == VEXO_OK && now.percent != kWholeWalk) {
        now.percent = kWholeWalk;
        TellProgress(bridge, *run);
      }
      if (run->blockingCaller) PostQuit(0);
      if (run->end != nullptr) {
        const CallbackScope scope;
        run->end(run->outcome, run->user);
      }
      return;
    }
    default:
      return;
  }
  TellProgress(bridge, *run);
}

}  // namespace VexoLib::capi

extern "C" {

vexo_status vexo_bridge_program(vexo_bridge* bridge, vexo_progress_callback progress, void* user) {
  return OnBridge(bridge, [&](vexo_bridge& b) {
    if (VexoLib::capi::InCallback()) return VEXO_E_IN_CALLBACK;
    auto run = std::make_shared<WatchedRun>();
    run->progress = progress;
    run->user = user;
    run->blockingCaller = true;
    if (const vexo_status started = VexoLib::capi::Start(b, run); started != VEXO_OK) return started;
    // A quit that someone else posts meanwhile is meant for a loop outside this call.
    std::optional<int> othersQuit;
    while (!run->ended) {
      const int code = VexoLib::RunMessageLoop();
      if (!run->ended) othersQuit = code;
    }
    if (othersQuit) VexoLib::PostQuit(*othersQuit);
    return run->outcome;
  });
}

vexo_status vexo_bridge_program_start(vexo_bridge* bridge, vexo_progress_callback progress,
                                      vexo_run_end_callback end, void* user) {
  return OnBridge(bridge, [&](vexo_bridge& b) {
    auto run = std::make_shared<WatchedRun>();
    run->progress = progress;
    run->end = end;
    run->user = user;
    return VexoLib::capi::Start(b, run);
  });
}

vexo_status vexo_bridge_program_poll(vexo_bridge* bridge, int* ended, vexo_status* outcome) {
  return OnBridge(bridge, [&](vexo_bridge& b) {
    if (ended == nullptr || outcome == nullptr) return VEXO_E_INVALID_ARGUMENT;
    if (!b.run) return VEXO_E_NO_RUN;
    *ended = b.run->ended ? 1 : 0;
    if (b.run->ended) *outcome = b.run->outcome;
    return VEXO_OK;
  });
}

vexo_status vexo_bridge_programming_report(vexo_bridge* bridge, vexo_programming_report* report) {
  return OnBridge(bridge, [&](vexo_bridge& b) {
    if (report == nullptr) return VEXO_E_INVALID_ARGUMENT;
    const VexoLib::ProgrammingReport r = b.device.LastProgrammingReport();
    static_assert(VEXO_STEP_PROGRAM_COMPLETE == static_cast<int>(VexoLib::ProgrammingStep::ProgramComplete));
    static_assert(VEXO_CAUSE_ABANDONED == static_cast<int>(VexoLib::ProgrammingCause::Abandoned));
    *report = vexo_programming_report{static_cast<std::int32_t>(r.step), static_cast<std::int32_t>(r.cause),
                                      r.packetsAnswered, r.packetsInImage, r.packet, r.address,
                                      r.answerCode, r.answerAddress};
    return VEXO_OK;
  });
}

}  // extern "C"
