/*
 * Drives one programming run from the bootloader request to the closing command, one frame at a
 * time, each answered before the next goes out. Converse sets the order; Step and Exchange send a
 * frame and turn its result into either an ending or an empty optional, which means carry on. The
 * private report_ is updated as the run proceeds and copied to the device state by Store inside a
 * Publish call, so a refused publication ends the run as abandoned.
 */
#include "Conversation.h"

#include <cstdio>

#include "../Codes.h"
#include "../DeviceOps.h"
#include "../runs/RunFields.h"
#include "PacketWalk.h"

namespace VexoLib::programming {

using namespace codes;

namespace {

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

// Each call gives a fresh walk from the region's start, so the count taken beforehand and the
// sending walk see the same positions.
PacketWalk WalkOf(const TiloMemory& memory) {
  return {memory.region.start(), memory.region.size(), memory.Image()};
}

// The program packets of the image: what the walk will send.
std::uint32_t PacketsIn(const TiloMemory& memory) {
  // A dry run: the packets are built into a scratch report only to learn which are blank.
  PacketWalk walk = WalkOf(memory);
  Report packet{};
  std::uint32_t packets = 0;
  while (!walk.Done()) packets += walk.Build(packet) ? 0U : 1U;
  return packets;
}

}  // namespace

// Keeps references to the memory, run and diagnostics, so all three must outlive the conversation.
Conversation::Conversation(VexoDevice::State& d, const RunInputs& in, Run& run, const Diagnostics& say)
    : d_(d), memory_(*in.memory), run_(run), say_(say), io_(PathOf(in.record), run, say) {
  report_.packetsInImage = PacketsIn(memory_);
}

Ending Conversation::Converse() {
  if (!runs::Advance(d_, run_, kRunErasing)) return Ending::Abandoned;
  Report command{};
  // The check byte follows from the header: 0x80 + 0x5A + 0x00 + 0x06 + 0x59 = 0x139, whose low
  // byte is 0x39.
  PutShortCommand(command, _TILO_COMMAND::TiloEnterBootloader);
  if (!Phase(kPhaseUpdateRequest, ProgrammingStep::UpdateRequest)) return Ending::Abandoned;
  if (const auto ending = Step(command, kUpdateRequestTexts, kModePauseMs)) return *ending;

  PutShortCommand(command, _TILO_COMMAND::TiloEraseDevice);
  if (!Phase(kPhaseErase, ProgrammingStep::Erase)) return Ending::Abandoned;
  // Exchange rather than Step, because the pause after the erase is announced as a phase of its
  // own.
  if (const auto ending = Exchange(command, kEraseTexts)) return *ending;
  say_("\nERASE COMPLETED\n");
  if (!Phase(kPhaseErasePause, ProgrammingStep::Erase)) return Ending::Abandoned;
  if (!run_.Pause(kModePauseMs)) return Ending::Abandoned;
  if (!runs::Advance(d_, run_, kRunSendingPackets)) return Ending::Abandoned;
  if (!Phase(kPhaseProgramming, ProgrammingStep::ProgramPacket)) return Ending::Abandoned;
  if (const auto ending = Packets(command)) return *ending;

  // Bytes 8 to 64 still hold what the walk left there; the unit looks at bytes 0 to 7 only.
  PutShortCommand(command, _TILO_COMMAND::TiloProgramComplete);
  // Cleared so that a failure of the closing command is not reported against the last program
  // packet.
  report_.packet = 0;
  report_.address = 0;
  if (!Phase(kPhaseClosing, ProgrammingStep::ProgramComplete)) return Ending::Abandoned;
  if (const auto ending = Step(command, kProgramCompleteTexts, kPacketPauseMs)) return *ending;
  return Ending::Completed;
}

// The walk of program packets; the ending when the run is to stop in it.
std::optional<Ending> Conversation::Packets(Report& command) {
  PacketWalk walk = WalkOf(memory_);
  bool pending = false;  // blank packets were skipped since the last one sent
  while (!walk.Done()) {
    // Taken before Build, which moves the walk on to the next position.
    const std::uint32_t address = walk.Address();
    WriteProgress(address);
    const bool blank = walk.Build(command);
    if (blank) {
      // A gap of any length leads to one closing command, sent only when a non-blank packet
      // follows. Blank positions at the very start count as a gap too; those at the end are left
      // to the final program complete.
      pending = true;
    } else {
      // Counts from 1 over the packets sent, so blank positions do not use up a number.
      report_.packet = report_.packetsAnswered + 1;
      report_.address = address;
      if (pending) {
        // The unit closes the block it has been given before a gap in the image.
        Report close{};
        // Built in a report of its own, because command already holds the next packet.
        PutShortCommand(close, _TILO_COMMAND::TiloProgramComplete);
        report_.step = ProgrammingStep::ProgramComplete;
        if (const auto ending = Step(close, kProgramCompleteTexts, kPacketPauseMs)) return ending;
        pending = false;
      }
      report_.step = ProgrammingStep::ProgramPacket;
      // Has to follow Build, which fills the data field but leaves this byte as the previous
      // packet set it.
      command[kCheckByte] = PacketCheckByte(command);
      if (const auto ending = Step(command, kProgramDeviceTexts, kPacketPauseMs)) return ending;
      ++report_.packetsAnswered;
      const auto answered = static_cast<std::int32_t>(report_.packetsAnswered);
      // The counter and the report are stored in one publication, so both give the same number of
      // answered packets.
      if (!run_.Publish([&] {
            d_.programmingPackets = answered;
            Store();
          })) {
        return Ending::Abandoned;
      }
    }
    // Blank positions count as progress too: with 3 positions the values are 33, 66 and 100. The
    // divisor is not zero here, since an empty region never enters the loop.
    const auto percent = static_cast<std::int32_t>(walk.Walked() * 100 / walk.Positions());
    if (!run_.Publish([&] { d_.programmingProgress = percent; })) return Ending::Abandoned;
  }
  return std::nullopt;
}

// The phase and the step begun, published; false once abandoned.
bool Conversation::Phase(std::int32_t phase, ProgrammingStep step) {
  report_.step = step;
  return run_.Publish([&] {
    d_.programmingPhase = phase;
    // The first phase clears the count that an earlier run may have left.
    if (phase == kPhaseUpdateRequest) d_.programmingPackets = 0;
    Store();
  });
}

void Conversation::Store() {
  // The whole report is copied under its mutex, so a reader holding that mutex never sees it half
  // updated.
  const std::lock_guard lock(d_.reportMutex);
  d_.lastProgrammingReport = report_;
}

// One frame and its answer; the ending when the run is to stop there.
std::optional<Ending> Conversation::Exchange(const Report& command, const FrameTexts& texts) {
  // A failure is recorded in report_ only; the caller gets it through Told. Abandonment records no
  // cause.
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
      // Least significant byte first: 0x34, 0x12, 0x00, 0x00 gives 0x1234.
      for (std::size_t i = 0; i < 4; ++i) echoed |= std::uint32_t{answer[kAddressByte + i]} << (8U * i);
      report_.answerAddress = echoed;
      break;
    }
  }
  return Ending::Failed;
}

// Exchange, then pause.
std::optional<Ending> Conversation::Step(const Report& command, const FrameTexts& texts, std::uint32_t pauseMs) {
  // A failed exchange returns at once, without the pause.
  if (const auto ending = Exchange(command, texts)) return ending;
  if (!run_.Pause(pauseMs)) return Ending::Abandoned;
  return std::nullopt;
}

void Conversation::WriteProgress(std::uint32_t address) const {
  char line[255];
  // The longest line, 0xFFFFFFFF with its newline, takes 11 characters and fits easily.
  std::snprintf(line, sizeof line, "0x%X\n", address);
  say_(line);
}

}  // namespace VexoLib::programming
