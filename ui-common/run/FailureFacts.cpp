/*
 * Turns a programming report into phrases and two flags from which a caller builds its message.
 * FactsOf takes the place and the unit's state from the step, and the reason mainly from the
 * cause. NextStep reads only the two flags, so the advice follows from the facts without the
 * report.
 */
#include "FailureFacts.h"

#include <cstdio>

namespace Vexo {

namespace {

using VexoLib::ProgrammingCause;
using VexoLib::ProgrammingReport;
using VexoLib::ProgrammingStep;

// The digit count is a minimum: 0x50 at four digits prints as 0x0050, and a longer value prints
// whole. Eight digits, the prefix and the terminator take 11 of the 16 bytes.
std::string Hex(std::uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

// The code each frame's answer echoes.
std::uint8_t ExpectedCode(ProgrammingStep step) {
  switch (step) {
    case ProgrammingStep::UpdateRequest:
      return 0x59;
    case ProgrammingStep::Erase:
      return 0x01;
    case ProgrammingStep::ProgramPacket:
      return 0x0A;
    default:
      return 0x5A;
  }
}

std::string Where(const ProgrammingReport& r) {
  const std::string packet = "packet " + std::to_string(r.packet) + " of " + std::to_string(r.packetsInImage);
  switch (r.step) {
    case ProgrammingStep::UpdateRequest:
      return "the update request";
    case ProgrammingStep::Erase:
      return "the erase";
    case ProgrammingStep::ProgramPacket:
      return packet + " (unit address " + Hex(r.address, 4) + ")";
    case ProgrammingStep::ProgramComplete:
      // Packet 0 stands for no packet following, which makes this the closing program complete.
      return r.packet != 0 ? "the program complete before " + packet : "the last program complete";
    case ProgrammingStep::None:
      break;
  }
  return "its start";
}

std::string Why(const ProgrammingReport& r) {
  switch (r.cause) {
    case ProgrammingCause::InUse:
      return "another program's update holds the bridge";
    case ProgrammingCause::Gone:
      return "the bridge went away";
    case ProgrammingCause::NoAnswer:
      return "the unit did not answer within 8 s";
    case ProgrammingCause::WrongAnswer:
      // A packet's answer can echo the expected 0x0A and still be wrong; the addresses are then
      // told, since equal codes would explain nothing.
      if (r.step == ProgrammingStep::ProgramPacket && r.answerCode == ExpectedCode(r.step)) {
        return "the unit's answer was for unit address " + Hex(r.answerAddress, 4) + ", not " + Hex(r.address, 4);
      }
      return "the unit answered with code " + Hex(r.answerCode, 2) + ", not " + Hex(ExpectedCode(r.step), 2) +
             (r.answerCode == 0x15 ? " (it refused the frame)" : "");
    case ProgrammingCause::Abandoned:
      return "the run was given up";
    case ProgrammingCause::None:
      break;
  }
  return "it did not complete";
}

}  // namespace

FailureFacts FactsOf(const ProgrammingReport& r) {
  FailureFacts facts;
  facts.where = Where(r);
  facts.why = Why(r);
  // Up to the update request the unit keeps its firmware.
  facts.erased = r.step != ProgrammingStep::None && r.step != ProgrammingStep::UpdateRequest;
  facts.bridgeGone = r.cause == ProgrammingCause::Gone;
  // Reads the flag set above, so it has to come after that assignment.
  facts.unit = facts.erased ? "The unit is erased or half-written and will not run until it is programmed"
                            : "The unit has not been erased";
  return facts;
}

std::string NextStep(const FailureFacts& facts, const std::string& again) {
  // A lost bridge goes first because the run can't be repeated without it; an erased unit still
  // adds the urgent " now".
  if (facts.bridgeGone) return "reconnect the bridge, then " + again + (facts.erased ? " now" : "");
  if (facts.erased) return "do not unplug it, " + again + " now";
  return again;
}

}  // namespace Vexo
