// The bootloader programming run: update request, erase, the walk of program packets with
// blank packets skipped, program complete. Its diagnostics go to the debugger output only.
#include <cstdio>
#include <memory>

#include "DeviceOps.h"
#include "programming/Commands.h"
#include "programming/Exchange.h"
#include "programming/PacketWalk.h"
#include "programming/RunControl.h"

namespace VexoLib {

using namespace platform;
using namespace programming;

namespace {

constexpr DWORD kBlockingWaitMs = 600000;
constexpr DWORD kAbandonGraceMs = 1000;
constexpr DWORD kModePauseMs = 5000;    // after the update request and after the erase
constexpr DWORD kPacketPauseMs = 50;    // after every packet and program complete

enum : std::uint8_t {
  kRequested = 0,
  kCompleted = 1,
  kFailed = 2,
  kErasing = 5,
  kSendingPackets = 6,
  kAbandoned = 7,
};
constexpr std::uint8_t kProgramming = 2;  // applicationState

constexpr ExchangeTexts kUpdateRequestTexts{"UPDATE REQUEST READ ERROR\n",
                                            "UPDATE REQUEST READ TIMEOUT\n",
                                            "UPDATE REQUEST WRONG ANSWER\n"};
constexpr ExchangeTexts kEraseTexts{"ERASE DEVICE READ ERROR\n", "ERASE DEVICE READ TIMEOUT\n",
                                    "ERASE DEVICE WRONG ANSWER\n"};
constexpr ExchangeTexts kProgramCompleteTexts{"PROGRAM COMPLETE READ ERROR\n",
                                              "PROGRAM COMPLETE READ TIMEOUT\n",
                                              "\nPROGRAM COMPLETE WRONG ANSWER"};
constexpr ExchangeTexts kProgramDeviceTexts{"PROGRAM DEVICE READ ERROR\n",
                                            "PROGRAM DEVICE READ TIMEOUT\n",
                                            "\nPROGRAM DEVICE WRONG ANSWER"};

// What a run reads, taken on the host's thread before the run starts: its own references
// keep the records alive whatever Final or a new discovery does to the members meanwhile.
struct RunInputs {
  std::shared_ptr<const _MEMORY_REGION> region;
  std::shared_ptr<std::uint8_t[]> image;
  std::size_t imageSize = 0;
  std::shared_ptr<DetailRecord> record;
  std::shared_ptr<RunControl> control;
  std::shared_ptr<RunList> runs;  // the device object's, which the run leaves at its end
};

enum class Ending { Completed, Failed, Abandoned };

// Exchange, then pause; false when the run is to stop.
bool Step(Ending& ending, RunIo& io, RunControl& control, const Report& command,
          const ExchangeTexts& texts, DWORD pauseMs) {
  switch (io.Exchange(command, texts)) {
    case ExchangeResult::Answered:
      break;
    case ExchangeResult::Failed:
      ending = Ending::Failed;
      return false;
    case ExchangeResult::Abandoned:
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
  OutputDebugStringA(line);
}

// Steps 2 to 8 of the run, up to the closing program complete and its pause; the handles and
// the event close when it returns.
Ending Converse(State& d, const RunInputs& in) {
  RunControl& control = *in.control;
  const std::u16string path = in.record ? in.record->DevicePath() : std::u16string();
  RunIo io(path, control);
  if (!io.HasEvent()) return Ending::Failed;
  if (!control.Store(d.TiloProgramThreadResults, kErasing)) return Ending::Abandoned;

  Ending ending = Ending::Completed;
  Report command{};
  PutShortCommand(command, _TILO_COMMAND::TiloEnterBootloader);
  if (!Step(ending, io, control, command, kUpdateRequestTexts, kModePauseMs)) return ending;

  PutShortCommand(command, _TILO_COMMAND::TiloEraseDevice);
  switch (io.Exchange(command, kEraseTexts)) {
    case ExchangeResult::Answered:
      break;
    case ExchangeResult::Failed:
      return Ending::Failed;
    case ExchangeResult::Abandoned:
      return Ending::Abandoned;
  }
  OutputDebugStringA("\nERASE COMPLETED\n");
  if (!control.Pause(kModePauseMs)) return Ending::Abandoned;
  if (!control.Store(d.TiloProgramThreadResults, kSendingPackets)) return Ending::Abandoned;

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
    if (!control.Store(d.programmingProgress, percent)) return Ending::Abandoned;
  }

  // Bytes 8 to 64 still hold what the walk left there; the unit looks at bytes 0 to 7 only.
  PutShortCommand(command, _TILO_COMMAND::TiloProgramComplete);
  Step(ending, io, control, command, kProgramCompleteTexts, kPacketPauseMs);
  return ending;
}

void TiloProgramThreadStart(State& d, const RunInputs& in) {
  OutputDebugStringA("\nUPDATE STARTED\n");
  const Ending ending = in.control->Store(d.programmingProgress, 0) ? Converse(d, in)
                                                                    : Ending::Abandoned;
  // An abandoned run ends quietly: its caller has taken over its members.
  switch (ending) {
    case Ending::Completed:
      if (in.control->End(d.TiloProgramThreadResults, d.programmingProgress, kCompleted)) {
        OutputDebugStringA("\nUPDATE COMPLETED\n");
      }
      break;
    case Ending::Failed:
      if (in.control->End(d.TiloProgramThreadResults, d.programmingProgress, kFailed)) {
        OutputDebugStringA("\nUPDATE FAILED\n");
      }
      break;
    case Ending::Abandoned:
      break;
  }
  in.runs->Forget(in.control.get());
  in.control->Finished();
}

}  // namespace

std::int32_t VexoDevice::TiloProgram(bool blocking) {
  State& d = *d_;
  if (d.RunMode != 0) return 1;
  d.applicationState = kProgramming;
  d.TiloProgramThreadResults = kRequested;
  if (d.TiloProgramThread.Running()) return -2;

  RunInputs in;
  in.region = d.tiloMemoryRegion;
  in.image = d.pTiloData;
  in.imageSize = d.ImageSize();
  in.record = d.DetailedInterfaceDataStructure;
  // Before Init and after Final there is no image to program: a run that fails at once.
  if (!in.region || !in.image) {
    d.TiloProgramThreadResults = kFailed;
    return -1;
  }
  in.control = std::make_shared<RunControl>();
  if (!d.programmingRuns) d.programmingRuns = std::make_shared<RunList>();
  in.runs = d.programmingRuns;
  in.runs->Add(in.control);
  State* state = &d;
  std::shared_ptr<Thread> thread;
  try {
    thread = std::make_shared<Thread>([state, in] { TiloProgramThreadStart(*state, in); });
  } catch (...) {
    in.runs->Forget(in.control.get());
    throw;
  }
  d.TiloProgramThread.Set(thread);
  d.Keep(thread);
  if (!blocking) return 0;

  // The run's own outcome, not the member: the supervision worker may have settled that.
  std::optional<std::uint8_t> outcome;
  if (thread->WaitFor(kBlockingWaitMs)) {
    outcome = in.control->Outcome();
  } else {
    outcome = in.control->Abandon();
    if (!outcome) {
      d.TiloProgramThreadResults = kAbandoned;
      d.programmingProgress = -1;
      // An abandoned run ends at once; this only catches a write that slipped past the cancel.
      in.control->AwaitFinish(kAbandonGraceMs);
    }
  }
  return outcome == kCompleted ? 0 : -1;
}

void AbandonProgramming(State& d) {
  if (d.programmingRuns) d.programmingRuns->AbandonAll();
}

}  // namespace VexoLib
