// What `flash` tells of a HEX file before it touches a device, and whether it refuses the file.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "vexolib/HexFileCheck.h"

namespace Vexo {

// {"loaded", "lines", "bytesInRegion", "recordsBelowRegion", "recordsAboveRegion",
//  "programPackets", "endOfFileLine", "lineAfterEnd", "badLine", "problem"}; the last two null
//  for a file that loaded, the two before them null when there is no such line.
nlohmann::json ImageJson(const VexoLib::HexFileCheck& check);
// One line: what the image covers and what the run sends, and about how long it takes.
std::string ImageText(const std::string& file, const VexoLib::HexFileCheck& check);
// Why the file is refused ("FILE:LINE: what is wrong"), or nullopt when it is good to program:
// a line that does not load, an empty file, a file without its end-of-file record, text after
// that record, and a file that puts nothing into the region are refused.
std::optional<std::string> ImageRefusal(const std::string& file, const VexoLib::HexFileCheck& check);

}  // namespace Vexo
