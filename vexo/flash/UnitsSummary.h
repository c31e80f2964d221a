// Several units in words: how a person tells them apart, and the table at the end of a run of
// several.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "flash/UnitRun.h"
#include "output/Report.h"

namespace Vexo {

// How a person tells units apart: "VX0001 on 1-2 (/dev/hidraw2)", or as much of it as is known.
std::string UnitName(const VexoLib::BridgeInfo& b);
// What makes a unit the same unit when it comes back: its serial, else its port, else its path.
std::string UnitKey(const VexoLib::BridgeInfo& b);
// `text` with spaces after it up to `width` columns.
std::string Padded(const std::string& text, std::size_t width);

// Each unit's outcome: "units" in the document and a table of the units (unit, outcome, time,
// cause) in the text. The number of units whose outcome is not a success.
std::size_t TellUnits(Report& report, const std::vector<const UnitOutcome*>& outcomes);

}  // namespace Vexo
