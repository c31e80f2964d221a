// The bootloader programming run: update request, erase, the walk of program packets with
// blank packets skipped, program complete. Its diagnostics go to the debugger output only.
#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

#include "Codes.h"
#include "DeviceOps.h"
#include "hid/TracedHid.h"
#include "programming/Diagnostics.h"
#include "programming/Frames.h"
#include "programming/PacketWalk.h"
#include "programming/RunIo.h"

namespace VexoLib {

using namespace codes;
using namespace programming;

namespace {

// A blocking caller that abandoned its run waits this long for it to end: its transfers are
// cancelled, so it ends at once unless the system is slow to give one up.
constexpr std::uint32_t kAbandonGraceMs = 1000;
constexpr std::int32_t kNoProgress = -1;

constexpr FrameTexts kUpdateRequestTexts{"UPDATE REQUEST READ ERROR\n",
                                            "UPDATE REQUEST READ TIMEOUT\n",
                                            "UPDATE REQUEST WRONG ANSWER\n"};
constexpr FrameTexts kEraseTexts{"ERASE DEVICE READ ERROR\n", "ERASE DEVICE READ TIMEOUT\n",
                                    "ERASE DEVICE WRONG ANSWER\n"};
constexpr FrameTexts kProgramCompleteTexts{"PROGRAM COMPLETE READ ERROR\n",
                                              "PROGRAM COMPLETE READ TIMEOUT\n",
                                              "\nPROGRAM COMPLETE WRONG ANSWER"};
constexpr FrameTexts kProgramDeviceTexts{"PROGRAM DEVICE READ ERROR\n",
                                            "PROGRAM DEVICE READ TIMEOUT\n",
                                            "\nPROGRAM DEVICE WRONG ANSWER"};

// What a run reads, taken on the host's thread before the run starts: its own references
// keep the records alive whatever Final or a new discovery does to the members meanwhile.
struct RunInputs {
  std::shared_ptr<const _MEMORY_REGION> region;
  std::shared_ptr<std::uint8_t[]> image;
  std::size_t imageSize = 0;
  DevicePathRecord record;
  std::shared_ptr<RunControl> control;
  std::shared_ptr<const TextSink> sink;
};

enum class Ending { Completed, Failed, Abandoned };

// The program packets of the image: what the walk will send.
std::uint32_t PacketsIn(const RunInputs& in) {
  PacketWalk walk(in.region->start(), in.region->size(), {in.image.get(), in.imageSize});
  Report packet{};
  std::uint32_t packets = 0;
  while (!walk.Done()) packets += walk.Build(packet) ? 0U : 1U;
  return packets;
}

// Steps 2 to 8 of the run, up to the closing program complete and its pause, with what it tells
// its host on the way: its phase, the packets answered, and where it stands for the report.
class Conversation {
 public:
  Conversation(State& d, const RunInputs& in, const Diagnostics& say)
      : d_(d), in_(in), control_(*in.control), say_(say), io_(PathOf(in.record), control_, say) {
    report_.packetsInImage = PacketsIn(in);
  }

  Ending Run() {
    if (!control_.Publish([&] { d_.TiloProgramThreadResults = kRunErasing; })) return Ending::Abandoned;
    Report command{};
    PutShortCommand(command, _TILO_COMMAND::TiloEnterBootloader);
    if (!Phase(kPhaseUpdateRequest, ProgrammingStep::UpdateRequest)) return Ending::Abandoned;
    if (const auto ending = Step(command, kUpdateRequestTexts, kModePauseMs)) return *ending;

    PutShortCommand(command, _TILO_COMMAND::TiloEraseDevice);
    if (!Phase(kPhaseErase, ProgrammingStep::Erase)) return Ending::Abandoned;
    if (const auto ending = Exchange(command, kEraseTexts)) return *ending;
    say_("\nERASE COMPLETED\n");
    if (!Phase(kPhaseErasePause, ProgrammingStep::Erase)) return Ending::Abandoned;
    if (!control_.Pause(kModePauseMs)) return Ending::Abandoned;
    if (!control_.Publish([&] { d_.TiloProgramThreadResults = kRunSendingPackets; })) {
      return Ending::Abandoned;
    }
    if (!Phase(kPhaseProgramming, ProgrammingStep::ProgramPacket)) return Ending::Abandoned;

    PacketWalk walk(in_.region->start(), in_.region->size(), {in_.image.get(), in_.imageSize});
    bool pending = false;  // blank packets were skipped since the last one sent
    while (!walk.Done()) {
      const std::uint32_t address = walk.Address();
      WriteProgress(address);
      const bool blank = walk.Build(command);
      if (blank) {
        pending = true;
      } else {
        report_.packet = report_.packetsAnswered + 1;
        report_.address = address;
        if (pending) {
          // The unit closes the block it has been given before a gap in the image.
          Report close{};
          PutShortCommand(close, _TILO_COMMAND::TiloProgramComplete);
          report_.step = ProgrammingStep::ProgramComplete;
          if (const auto ending = Step(close, kProgramCompleteTexts, kPacketPauseMs)) return *ending;
          pending = false;
        }
        report_.step = ProgrammingStep::ProgramPacket;
        command[kCheckByte] = PacketCheckByte(command);
        if (const auto ending = Step(command, kProgramDeviceTexts, kPacketPauseMs)) return *ending;
        ++report_.packetsAnswered;
        const auto answered = static_cast<std::int32_t>(report_.packetsAnswered);
        if (!control_.Publish([&] {
              d_.programmingPackets = answered;
              Store();
            })) {
          return Ending::Abandoned;
        }
      }
      const auto percent = static_cast<std::int32_t>(walk.Walked() * 100 / walk.Positions());
      if (!control_.Publish([&] { d_.programmingProgress = percent; })) return Ending::Abandoned;
    }

    // Bytes 8 to 64 still hold what the walk left there; the unit looks at bytes 0 to 7 only.
    PutShortCommand(command, _TILO_COMMAND::TiloProgramComplete);
    report_.packet = 0;
    report_.address = 0;
    if (!Phase(kPhaseClosing, ProgrammingStep::ProgramComplete)) return Ending::Abandoned;
    if (const auto ending = Step(command, kProgramCompleteTexts, kPacketPauseMs)) return *ending;
    return Ending::Completed;
  }

  // The run's report as it stands, for its end.
  [[nodiscard]] const ProgrammingReport& Told() const { return report_; }

 private:
  // The phase and the step begun, published; false once abandoned.
  bool Phase(std::int32_t phase, ProgrammingStep step) {
    report_.step = step;
    return control_.Publish([&] {
      d_.programmingPhase = phase;
      if (phase == kPhaseUpdateRequest) d_.programmingPackets = 0;
      Store();
    });
  }

  void Store() {
    const std::lock_guard lock(d_.reportMutex);
    d_.lastProgrammingReport = report_;
  }

  // One frame and its answer; the ending when the run is to stop there.
  std::optional<Ending> Exchange(const Report& command, const FrameTexts& texts) {
    const FrameResult result = io_.Send(command, texts);
    switch (result) {
      case FrameResult::Answered:
        return std::nullopt;
      case FrameResult::Abandoned:
        return Ending::Abandoned;
      case FrameResult::Gone:
        report_.cause = ProgrammingCause::Gone;
        break;
      case FrameResult::NoAnswer:
        report_.cause = ProgrammingCause::NoAnswer;
        break;
      case FrameResult::WrongAnswer: {
        report_.cause = ProgrammingCause::WrongAnswer;
        const Report& answer = io_.Answer();
        report_.answerCode = answer[kCodeByte];
        std::uint32_t echoed = 0;
        for (std::size_t i = 0; i < 4; ++i) echoed |= std::uint32_t{answer[kAddressByte + i]} << (8U * i);
        report_.answerAddress = echoed;
        break;
      }
    }
    return Ending::Failed;
  }

  // Exchange, then pause.
  std::optional<Ending> Step(const Report& command, const FrameTexts& texts, std::uint32_t pauseMs) {
    if (const auto ending = Exchange(command, texts)) return ending;
    if (!control_.Pause(pauseMs)) return Ending::Abandoned;
    return std::nullopt;
  }

  void WriteProgress(std::uint32_t address) const {
    char line[255];
    std::snprintf(line, sizeof line, "0x%X\n", address);
    say_(line);
  }

  State& d_;
  const RunInputs& in_;
  RunControl& control_;
  const Diagnostics& say_;
  RunIo io_;  // the run's handles, open for the conversation
  ProgrammingReport report_;
};

// Holds the device against other processes for the whole run. A device that another
// process's run holds is not touched at all; one that cannot be claimed for another reason
// cannot be opened either, and the run's opens then show that as before. The report as the run
// left it, with its ending.
std::pair<Ending, ProgrammingReport> ClaimAndConverse(State& d, const RunInputs& in,
                                                      const Diagnostics& say) {
  const auto claimed = hid::Claim(PathOf(in.record));
  if (claimed.error == platform::HidOpenError::Busy) {
    // Another program's run took the device after this object's Init found it free: told as
    // Init tells it, so that the host can say why its run failed.
    ProgrammingReport report;
    report.cause = ProgrammingCause::InUse;
    in.control->Publish([&] { d.deviceInUse = true; });
    return {Ending::Failed, report};
  }
  Conversation conversation(d, in, say);
  const Ending ending = conversation.Run();
  return {ending, conversation.Told()};
}

void TiloProgramThreadStart(State& d, const RunInputs& in) {
  const Diagnostics say(in.sink);
  say("\nUPDATE STARTED\n");
  RunControl& control = *in.control;
  const auto told = control.Publish([&] { d.programmingProgress = 0; })
                        ? ClaimAndConverse(d, in, say)
                        : std::pair{Ending::Abandoned, ProgrammingReport{}};
  const Ending ending = told.first;
  ProgrammingReport report = told.second;
  // An abandoned run ends quietly: its caller has taken over its members.
  const auto end = [&](std::uint8_t outcome) {
    return control.End(outcome, [&] {
      d.TiloProgramThreadResults = outcome;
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
  control.Finished();
}

}  // namespace

std::int32_t VexoDevice::TiloProgram(bool blocking) {
  State& d = *d_;
  if (d.RunMode != 0) return 1;
  d.applicationState = kStateProgramming;
  d.TiloProgramThreadResults = kRunRequested;
  if (d.TiloProgramThread.Busy(kEndedRunReturnMs)) return -2;

  RunInputs in;
  in.region = d.tiloMemoryRegion;
  in.image = d.pTiloData;
  in.imageSize = d.ImageSize();
  in.record = d.DetailedInterfaceDataStructure;
  in.sink = d.textSink;
  {
    const std::lock_guard lock(d.reportMutex);
    d.lastProgrammingReport = {};
  }
  // Before Init and after Final there is no image to program: a run that fails at once.
  if (!in.region || !in.image) {
    d.TiloProgramThreadResults = kRunFailed;
    return -1;
  }
  in.control = std::make_shared<RunControl>();
  d.runs.Add(in.control);
  State* state = &d;
  auto thread = std::make_shared<Thread>([state, in] { TiloProgramThreadStart(*state, in); });
  d.TiloProgramThread.Set(thread, in.control);
  d.Keep(thread);
  if (!blocking) {
    // Its caller learns of its end from the update timer.
    d.lastNonBlockingRun.Set(in.control);
    return 0;
  }

  // The run's own outcome, not the member: the supervision worker may have settled that.
  std::optional<std::uint8_t> outcome;
  if (thread->WaitFor(kBlockingRunWaitMs)) {
    outcome = in.control->Outcome();
  } else {
    outcome = in.control->Abandon();
    if (!outcome) {
      d.TiloProgramThreadResults = kRunAbandoned;
      d.programmingProgress = kNoProgress;
      {
        // Where the run had got to, as it last told it.
        const std::lock_guard lock(d.reportMutex);
        d.lastProgrammingReport.cause = ProgrammingCause::Abandoned;
      }
      in.control->AwaitFinish(kAbandonGraceMs);
    }
  }
  return outcome == kRunCompleted ? 0 : -1;
}

ProgrammingReport VexoDevice::LastProgrammingReport() const {
  const std::lock_guard lock(d_->reportMutex);
  return d_->lastProgrammingReport;
}

}  // namespace VexoLib
