/*
 * Converts a programming report into one message and one JSON object. The facts drawn from the
 * report supply the place, the reason and the unit's condition, and the advice on what to do next
 * is derived from them. Both forms use the same advice, so they cannot disagree.
 */
#include "RunFailure.h"

#include "run/FailureFacts.h"

namespace Vexo {

namespace {

using VexoLib::ProgrammingCause;
using VexoLib::ProgrammingReport;
using VexoLib::ProgrammingStep;

// None gives nullptr, which the caller writes as JSON null. The switch has no default, so a value
// without a case ends there too.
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

}  // namespace

RunFailure TellFailure(const ProgrammingReport& r) {
  RunFailure told;
  const FailureFacts facts = FactsOf(r);
  told.where = facts.where;
  const std::string next = NextStep(facts, "run flash again");
  told.message = "the run failed at " + told.where + ": " + facts.why + ". " + facts.unit + ": " + next + ".";

  const auto orNull = [](bool has, auto value) { return has ? nlohmann::json(value) : nlohmann::json(); };
  const auto word = [](const char* w) { return w != nullptr ? nlohmann::json(w) : nlohmann::json(); };
  // Packet 0 means that the failure belongs to no packet; "packet" and "address" are then null,
  // not a misleading zero.
  const bool atPacket = r.packet != 0;
  // The answer's code is reported just for a wrong answer, and its address just when that answer
  // was to a program packet. A wrong answer to the erase thus has a code but a null address.
  const bool wrong = r.cause == ProgrammingCause::WrongAnswer;
  told.json = {{"step", word(StepWord(r.step))},
               {"cause", word(CauseWord(r.cause))},
               {"packet", orNull(atPacket, r.packet)},
               {"packets", r.packetsInImage},
               {"packetsAnswered", r.packetsAnswered},
               {"address", orNull(atPacket, r.address)},
               {"answerCode", orNull(wrong, r.answerCode)},
               {"answerAddress", orNull(wrong && r.step == ProgrammingStep::ProgramPacket, r.answerAddress)},
               {"unit", facts.erased ? "erased-or-half-written" : "not-erased"},
               {"next", next}};
  return told;
}

}  // namespace Vexo
