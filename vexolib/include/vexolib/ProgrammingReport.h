// How a programming run went, for a host that tells a person what is happening and, when it
// failed, where and why: the phases and packet counts raised as it goes (OnNewNotification,
// <vexolib/DeviceEvents.h>), and this report of its end (VexoDevice::LastProgrammingReport).
#pragma once

#include <cstdint>

namespace VexoLib {

// The step a run was at: the frame it had sent last, or was about to send.
enum class ProgrammingStep : std::uint8_t {
  None,             // it had sent nothing
  UpdateRequest,    // the request that starts the unit's bootloader
  Erase,            // the erase of the unit's program memory
  ProgramPacket,    // a program packet
  ProgramComplete,  // a program complete: before a packet after blank positions, or the last
};

// Why it ended so.
enum class ProgrammingCause : std::uint8_t {
  None,         // it completed (or is under way)
  InUse,        // another program's run held the bridge as it began: nothing was sent
  Gone,         // the bridge went away, or could not be reached: a read failed or ended
                // without its answer
  NoAnswer,     // no answer within 8 s
  WrongAnswer,  // an answer that does not fit the frame: another code, or another address
  Abandoned,    // the device object gave it up (a blocking run's 600 s, or its destruction)
};

struct ProgrammingReport {
  ProgrammingStep step = ProgrammingStep::None;
  ProgrammingCause cause = ProgrammingCause::None;
  // Program packets the unit answered, of `packetsInImage` the image holds.
  std::uint32_t packetsAnswered = 0;
  std::uint32_t packetsInImage = 0;
  // At ProgramPacket: the packet's number, from 1, and its unit address; at a ProgramComplete
  // before a packet, that packet's.
  std::uint32_t packet = 0;
  std::uint32_t address = 0;
  // WrongAnswer: the code the answer carried (byte 6 of the report; the unit's refusal is
  // 0x15) and, for a program packet, the unit address it echoed.
  std::uint8_t answerCode = 0;
  std::uint32_t answerAddress = 0;
};

}  // namespace VexoLib
