// What a programming run that did not complete means, in words every program that tells it
// shares: where it stopped, why, what has become of the unit, and what to do next. Each
// program says in its own words how its run is started again.
#pragma once

#include <string>

#include "vexolib/ProgrammingReport.h"

namespace Vexo {

struct FailureFacts {
  // "the update request", "the erase", "packet 201 of 725 (unit address 0x3450)", "the program
  // complete before packet 201 of 725", "the last program complete".
  std::string where;
  // "the bridge went away", "the unit did not answer within 8 s", ...
  std::string why;
  // From the erase on the unit runs nothing until it has been programmed whole.
  bool erased = false;
  bool bridgeGone = false;
  // "The unit is erased or half-written and will not run until it is programmed", or "The unit
  // has not been erased".
  std::string unit;
};

FailureFacts FactsOf(const VexoLib::ProgrammingReport& report);

// What to do next, with `again` the words that start the run again ("run flash again"):
// "reconnect the bridge, then run flash again now", "do not unplug it, run flash again now".
std::string NextStep(const FailureFacts& facts, const std::string& again);

}  // namespace Vexo
