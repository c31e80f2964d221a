// How `flash` tells a programming run that did not complete: where it stopped, why, what has
// become of the unit, and what to do next, in words for the technician and as JSON fields.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "vexolib/ProgrammingReport.h"

namespace Vexo {

// NOLINTNEXTLINE(bugprone-exception-escape): the json member's destructor throws nothing
struct RunFailure {
  // "the update request", "the erase", "packet 201 of 725 (unit address 0x3450)", "the program
  // complete before packet 201 of 725", "the last program complete".
  std::string where;
  // "the run failed at WHERE: WHY. THE UNIT: NEXT."
  std::string message;
  // {"step", "cause", "packet", "packets", "packetsAnswered", "address", "answerCode",
  //  "answerAddress", "unit", "next"}; numbers or null where the report has none.
  nlohmann::json json;
};

RunFailure TellFailure(const VexoLib::ProgrammingReport& report);

}  // namespace Vexo
