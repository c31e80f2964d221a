#include "UnitRun.h"

#include <vexolib/MessageLoop.h>
#include <vexolib/VexoDevice.h>

#include <optional>

#include "commands/Attach.h"
#include "commands/BridgeFacts.h"
#include "flash/RunFailure.h"

namespace Vexo {

namespace {

// The loop's own tick: the redraw, four times a second; once a second with nothing drawn
// (--quiet), when it only looks for the run's end. The device object's 100 ms update timer may
// tick as late as the next of these, so that the thread wakes with the tick, and not ten more
// times a second: the run's events need not come faster than they are drawn. Not so for the
// end: from the run's last two ticks on, by its estimate, the end is told as soon as the update
// timer sees it, so that the run's length is the run's own and not a tick longer.
constexpr std::uint32_t kDrawnTickMs = 250;
constexpr std::uint32_t kQuietTickMs = 1000;
constexpr std::uint32_t kUpdateTimerMs = 100;

// The calling thread's timer tolerance while a run is followed; none from End, or its end, on.
class TimerTolerance {
 public:
  explicit TimerTolerance(std::uint32_t ms) { VexoLib::SetTimerTolerance(ms); }
  ~TimerTolerance() { End(); }
  TimerTolerance(const TimerTolerance&) = delete;
  TimerTolerance& operator=(const TimerTolerance&) = delete;
  void End() {
    if (ended_) return;
    ended_ = true;
    VexoLib::SetTimerTolerance(0);
  }

 private:
  bool ended_ = false;
};

// The run's events, from its thread's loop, to the observer; the end quits the loop. The
// handler must not throw: the update timer would stop for good.
struct RunWatch {
  UnitObserver& observer;
  std::optional<std::int32_t> ending;
  int positionsPercent = 0;

  void OnNotification(VexoLib::Component& /*sender*/, const VexoLib::NewNotificationEventArgs& e) noexcept {
    try {
      const auto& n = *e.Notification();
      switch (n[0]) {
        case VexoLib::kNotificationSourceProgramming:
          positionsPercent = n[1];
          break;
        case VexoLib::kNotificationSourceProgrammingPhase:
          observer.Phase(n[1]);
          break;
        case VexoLib::kNotificationSourceProgrammingPackets:
          observer.Packets(static_cast<std::uint32_t>(n[1]));
          break;
        case VexoLib::kNotificationSourceProgrammingEnded:
          if (!ending) {
            ending = n[1];
            VexoLib::PostQuit(0);
          }
          break;
        default:
          break;
      }
    } catch (...) {  // NOLINT(bugprone-empty-catch): see above
    }
  }
};

}  // namespace

const char* EndingWord(std::int32_t ending) {
  switch (ending) {
    case VexoLib::kProgrammingCompleted:
      return "completed";
    case VexoLib::kProgrammingFailed:
      return "failed";
    default:
      return "abandoned";
  }
}

const char* OutcomeWord(const UnitOutcome& unit) { return unit.ran ? EndingWord(unit.ending) : "not-run"; }

UnitOutcome RunUnit(const Invocation& inv, ToolIo& io, const std::string& path,
                    const VexoLib::HexFileCheck& checked, UnitObserver& observer) {
  UnitOutcome outcome;
  outcome.bridge = VexoLib::ExamineBridge(path);
  if (outcome.bridge.state != VexoLib::BridgeState::Attached) {
    outcome.result = ResultOf(outcome.bridge.state);
    outcome.message = WhyNot(outcome.bridge);
    return outcome;
  }
  VexoLib::VexoDevice device;
  const FinalOnExit final(device);
  if (!device.InitAt(inv.id, path, nullptr)) {
    outcome.result = ResultOfFailedInit(device, outcome.message);
    return outcome;
  }
  if (!device.OpenTiloImage(checked)) {
    outcome.message = "the checked image did not load into the device object";
    return outcome;
  }
  if (!observer.Ready(outcome.bridge)) {
    outcome.result = Result::Declined;
    outcome.message = "not confirmed; nothing was sent";
    return outcome;
  }
  if (inv.verbose) {
    device.SetTextSink([&observer](VexoLib::TextKind kind, std::string_view text) {
      if (kind == VexoLib::TextKind::Diagnostic) observer.Diagnostic(text);
    });
  }
  const std::uint32_t tickMs = inv.quiet ? kQuietTickMs : kDrawnTickMs;
  const std::chrono::milliseconds promptEnd{2 * tickMs};
  TimerTolerance tolerance(tickMs - kUpdateTimerMs);
  RunWatch watch{observer, std::nullopt};
  device.add_OnNewNotification({&watch, &RunWatch::OnNotification});

  observer.Starting();
  const auto startedAt = io.now();
  const std::int32_t started = device.TiloProgram(false);
  if (started != 0) {
    outcome.result = Result::RunFailed;
    outcome.message = "the run did not start (TiloProgram gave " + std::to_string(started) + ")";
    return outcome;
  }
  outcome.ran = true;
  observer.Started();
  {
    const VexoLib::LoopTimer tick(tickMs, [&observer, &tolerance, promptEnd] {
      observer.Tick();
      if (observer.Left() <= promptEnd) tolerance.End();
    });
    VexoLib::RunMessageLoop();
  }
  tolerance.End();
  outcome.duration = io.now() - startedAt;
  outcome.ending = watch.ending.value_or(VexoLib::kProgrammingAbandoned);
  outcome.positionsPercent = watch.positionsPercent;
  outcome.report = device.LastProgrammingReport();
  if (outcome.ending == VexoLib::kProgrammingCompleted) {
    outcome.result = Result::Ok;
    outcome.positionsPercent = 100;
  } else if (device.IsDeviceInUse()) {
    // Taken by another program between the examination and the run's start.
    outcome.result = Result::InUse;
    outcome.message = "the bridge at " + path + " was taken by another program's update as the run began; "
                      "nothing was sent";
  } else {
    outcome.result = Result::RunFailed;
    outcome.message = TellFailure(outcome.report).message;
  }
  return outcome;
}

}  // namespace Vexo
