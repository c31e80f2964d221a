// One bridge as the commands tell it: its JSON object, its text, and the ending of a command
// that needed it attached.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "cli/Results.h"
#include "vexolib/BridgeSurvey.h"
#include "vexolib/VexoDevice.h"

namespace Vexo {

// "attached", "other-run-mode", "cannot-open", "in-use", "no-answer".
const char* StateWord(VexoLib::BridgeState state);
// What a command that needs the bridge attached ends with, and why, in a sentence.
Result ResultOf(VexoLib::BridgeState state);
std::string WhyNot(const VexoLib::BridgeInfo& bridge);

// {"path", "hardwareId", "port", "serial", "state", "firmwareVersion", "runMode",
//  "deviceLastError", "queryError"}; the port and serial null when the system cannot tell, the
//  version and run mode without a valid answer.
nlohmann::json BridgeJson(const VexoLib::BridgeInfo& bridge);
// "attached, firmware 1.0.0.0, application mode", "did not answer within 10 s", ...
std::string BridgeStateText(const VexoLib::BridgeInfo& bridge);

// Why Init, called for a bridge that the examination found attached, still returned false
// (it went, or changed, in between): from what Init left in `device`.
Result ResultOfFailedInit(VexoLib::VexoDevice& device, std::string& why);

}  // namespace Vexo
