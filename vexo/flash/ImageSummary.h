// What `flash` tells of a HEX file before it touches a device, and whether it refuses the file.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "vexolib/HexFileCheck.h"

namespace Vexo {

// {"loaded", "lines", "bytesInRegion", "recordsBelowRegion", "recordsAboveRegion",
//  "programPackets", "badLine", "problem"}; the last two null for a file that loaded.
nlohmann::json ImageJson(const VexoLib::HexFileCheck& check);
// One line: what the image covers and what the run sends, and about how long it takes.
std::string ImageText(const std::string& file, const VexoLib::HexFileCheck& check);
// Why the file is refused ("FILE:LINE: what is wrong"), or nullopt when it is good to program.
std::optional<std::string> ImageRefusal(const std::string& file, const VexoLib::HexFileCheck& check);

}  // namespace Vexo
