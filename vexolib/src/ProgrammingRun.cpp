// The bootloader programming run: update request, erase, the walk of program packets with
// blank packets skipped, program complete. Its diagnostics go to the debugger output only.
#include <cstdio>
#include <memory>

#include "Codes.h"
#include "DeviceOps.h"
#include "programming/Frames.h"
#include "programming/PacketWalk.h"
#include "programming/RunIo.h"

namespace VexoLib {

using namespace codes;
using namespace programming;
using platform::WriteDebugText;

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
};

enum class Ending { Completed, Failed, Abandoned };

// Exchange, then pause; false when the run is to stop.
bool Step(Ending& ending, RunIo& io, RunControl& control, const Report& command,
          const FrameTexts& texts, std::uint32_t pauseMs) {
  switch (io.Send(command, texts)) {
    case FrameResult::Answered:
      break;
    case FrameResult::Failed:
      ending = Ending::Failed;
      return false;
    case FrameResult::Abandoned:
      ending = Ending::Abandoned;
      return false;
  }
  if (!control.Pause(pauseMs)) {
    ending = Ending::Abandoned;
    return false;
  }
  return true;
}

void WriteProgress(std::uint32_t address) {
  char line[255];
  std::snprintf(line, sizeof line, "0x%X\n", address);
  WriteDebugText(line);
}

// Steps 2 to 8 of the run, up to the closing program complete and its pause; the handles
// close when it returns.
Ending Converse(State& d, const RunInputs& in) {
  RunControl& control = *in.control;
  RunIo io(PathOf(in.record), control);
  if (!control.Publish([&] { d.TiloProgramThreadResults = kRunErasing; })) return Ending::Abandoned;

  Ending ending = Ending::Completed;
  Report command{};
  PutShortCommand(command, _TILO_COMMAND::TiloEnterBootloader);
  if (!Step(ending, io, control, command, kUpdateRequestTexts, kModePauseMs)) return ending;

  PutShortCommand(command, _TILO_COMMAND::TiloEraseDevice);
  switch (io.Send(command, kEraseTexts)) {
    case FrameResult::Answered:
      break;
    case FrameResult::Failed:
      return Ending::Failed;
    case FrameResult::Abandoned:
      return Ending::Abandoned;
  }
  WriteDebugText("\nERASE COMPLETED\n");
  if (!control.Pause(kModePauseMs)) return Ending::Abandoned;
  if (!control.Publish([&] { d.TiloProgramThreadResults = kRunSendingPackets; })) {
    return Ending::Abandoned;
  }

  PacketWalk walk(in.region->start(), in.region->size(), {in.image.get(), in.imageSize});
  bool pending = false;  // blank packets were skipped since the last one sent
  while (!walk.Done()) {
    WriteProgress(walk.Address());
    const bool blank = walk.Build(command);
    if (blank) {
      pending = true;
    } else {
      if (pending) {
        // The unit closes the block it has been given before a gap in the image.
        Report close{};
        PutShortCommand(close, _TILO_COMMAND::TiloProgramComplete);
        if (!Step(ending, io, control, close, kProgramCompleteTexts, kPacketPauseMs)) {
          return ending;
        }
        pending = false;
      }
      command[kCheckByte] = PacketCheckByte(command);
      if (!Step(ending, io, control, command, kProgramDeviceTexts, kPacketPauseMs)) {
        return ending;
      }
    }
    const auto percent = static_cast<std::int32_t>(walk.Walked() * 100 / walk.Positions());
    if (!control.Publish([&] { d.programmingProgress = percent; })) return Ending::Abandoned;
  }

  // Bytes 8 to 64 still hold what the walk left there; the unit looks at bytes 0 to 7 only.
  PutShortCommand(command, _TILO_COMMAND::TiloProgramComplete);
  Step(ending, io, control, command, kProgramCompleteTexts, kPacketPauseMs);
  return ending;
}

// Holds the device against other processes for the whole run. A device that another
// process's run holds is not touched at all; one that cannot be claimed for another reason
// cannot be opened either, and the run's opens then show that as before.
Ending ClaimAndConverse(State& d, const RunInputs& in) {
  const auto claimed = platform::ClaimHidInterface(PathOf(in.record));
  if (claimed.error == platform::HidOpenError::Busy) {
    // Another program's run took the device after this object's Init found it free: told as
    // Init tells it, so that the host can say why its run failed.
    in.control->Publish([&] { d.deviceInUse = true; });
    return Ending::Failed;
  }
  return Converse(d, in);
}

void TiloProgramThreadStart(State& d, const RunInputs& in) {
  WriteDebugText("\nUPDATE STARTED\n");
  RunControl& control = *in.control;
  const Ending ending = control.Publish([&] { d.programmingProgress = 0; })
                            ? ClaimAndConverse(d, in)
                            : Ending::Abandoned;
  // An abandoned run ends quietly: its caller has taken over its members.
  const auto end = [&](std::uint8_t outcome) {
    return control.End(outcome, [&] {
      d.TiloProgramThreadResults = outcome;
      d.programmingProgress = kNoProgress;
    });
  };
  switch (ending) {
    case Ending::Completed:
      if (end(kRunCompleted)) WriteDebugText("\nUPDATE COMPLETED\n");
      break;
    case Ending::Failed:
      if (end(kRunFailed)) WriteDebugText("\nUPDATE FAILED\n");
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
  if (d.TiloProgramThread.Running()) return -2;

  RunInputs in;
  in.region = d.tiloMemoryRegion;
  in.image = d.pTiloData;
  in.imageSize = d.ImageSize();
  in.record = d.DetailedInterfaceDataStructure;
  // Before Init and after Final there is no image to program: a run that fails at once.
  if (!in.region || !in.image) {
    d.TiloProgramThreadResults = kRunFailed;
    return -1;
  }
  in.control = std::make_shared<RunControl>();
  d.runs.Add(in.control);
  State* state = &d;
  auto thread = std::make_shared<Thread>([state, in] { TiloProgramThreadStart(*state, in); });
  d.TiloProgramThread.Set(thread);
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
      in.control->AwaitFinish(kAbandonGraceMs);
    }
  }
  return outcome == kRunCompleted ? 0 : -1;
}

}  // namespace VexoLib
