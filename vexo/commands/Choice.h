// Which bridge a command that acts on one bridge acts on: the one --path, --serial or --port
// names (all of those given), or the only one that matches --id. Bridges of one kind look alike to the identifier: taking the first the
// system lists, as Init does, could program a unit the user did not mean.
#pragma once

#include <optional>
#include <vector>

#include "cli/CommandLine.h"
#include "output/Report.h"
#include "vexolib/BridgeSurvey.h"

namespace Vexo {

// The bridges that match `inv.id`, in the system's order (found, not examined).
std::vector<VexoLib::BridgeInfo> MatchingBridges(const Invocation& inv);

// Whether the line names a bridge by its path, serial number or port.
bool NamesABridge(const Invocation& inv);
// Whether `bridge` is one the line names (every one when it names none).
bool Named(const Invocation& inv, const VexoLib::BridgeInfo& bridge);

// The chosen bridge among `found`, or nullopt once the report has ended the command: no bridge
// matches (or none is the one named), or several match and none was named. The candidates are
// told then ("candidates" in the JSON document).
std::optional<VexoLib::BridgeInfo> ChooseBridge(const Invocation& inv,
                                                const std::vector<VexoLib::BridgeInfo>& found,
                                                Report& report, int& exitCode);
inline std::optional<VexoLib::BridgeInfo> ChooseBridge(const Invocation& inv, Report& report,
                                                       int& exitCode) {
  return ChooseBridge(inv, MatchingBridges(inv), report, exitCode);
}

}  // namespace Vexo
