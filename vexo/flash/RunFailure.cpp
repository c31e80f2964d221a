#include "RunFailure.h"

#include <cstdio>

namespace Vexo {

namespace {

using VexoLib::ProgrammingCause;
using VexoLib::ProgrammingReport;
using VexoLib::ProgrammingStep;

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

const char* StepWord(ProgrammingStep step) {
  switch (step) {
    case ProgrammingStep::UpdateRequest:
      return "update-request";
    case ProgrammingStep::Erase:
      return "erase";
    case ProgrammingStep::ProgramPacket:
      return "program-packet";
    case ProgrammingStep::ProgramComplete:
      return "program-complete";
    case ProgrammingStep::None:
      break;
  }
  return nullptr;
}

const char* CauseWord(ProgrammingCause cause) {
  switch (cause) {
    case ProgrammingCause::InUse:
      return "in-use";
    case ProgrammingCause::Gone:
      return "bridge-gone";
    case ProgrammingCause::NoAnswer:
      return "no-answer";
    case ProgrammingCause::WrongAnswer:
      return "wrong-answer";
    case ProgrammingCause::Abandoned:
      return "abandoned";
    case ProgrammingCause::None:
      break;
  }
  return nullptr;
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

RunFailure TellFailure(const ProgrammingReport& r) {
  RunFailure told;
  told.where = Where(r);
  // Up to the update request the unit keeps its firmware; from the erase on it runs nothing
  // until it has been programmed whole.
  const bool erased = r.step != ProgrammingStep::None && r.step != ProgrammingStep::UpdateRequest;
  const std::string unit = erased ? "The unit is erased or half-written and will not run until it is programmed"
                                  : "The unit has not been erased";
  std::string next;
  if (r.cause == ProgrammingCause::Gone) {
    next = erased ? "reconnect the bridge, then run flash again now" : "reconnect the bridge, then run flash again";
  } else if (erased) {
    next = "do not unplug it, run flash again now";
  } else {
    next = "run flash again";
  }
  told.message = "the run failed at " + told.where + ": " + Why(r) + ". " + unit + ": " + next + ".";

  const auto orNull = [](bool has, auto value) { return has ? nlohmann::json(value) : nlohmann::json(); };
  const auto word = [](const char* w) { return w != nullptr ? nlohmann::json(w) : nlohmann::json(); };
  const bool atPacket = r.packet != 0;
  const bool wrong = r.cause == ProgrammingCause::WrongAnswer;
  told.json = {{"step", word(StepWord(r.step))},
               {"cause", word(CauseWord(r.cause))},
               {"packet", orNull(atPacket, r.packet)},
               {"packets", r.packetsInImage},
               {"packetsAnswered", r.packetsAnswered},
               {"address", orNull(atPacket, r.address)},
               {"answerCode", orNull(wrong, r.answerCode)},
               {"answerAddress", orNull(wrong && r.step == ProgrammingStep::ProgramPacket, r.answerAddress)},
               {"unit", erased ? "erased-or-half-written" : "not-erased"},
               {"next", next}};
  return told;
}

}  // namespace Vexo
