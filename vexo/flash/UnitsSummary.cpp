/*
 * Names units and reports how they ended. TellUnits goes through the outcomes once, making a JSON
 * entry and a table row from each, and hands the array to the report. The rows are held back until
 * the end because the column widths depend on all of them.
 */
#include "UnitsSummary.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "commands/BridgeFacts.h"
#include "flash/RunFailure.h"
#include "output/ProgressText.h"

namespace Vexo {

std::string UnitName(const VexoLib::BridgeInfo& b) {
  std::string name = b.serialNumber;
  // Without a serial number the name starts at the port, "on 1-2 (/dev/hidraw2)"; with neither,
  // the path stands alone without brackets.
  if (!b.location.empty()) name += (name.empty() ? "on " : " on ") + b.location;
  return name.empty() ? b.path : name + " (" + b.path + ")";
}

// The leading word keeps the kinds apart: a serial number "1-2" and a port "1-2" give different
// keys.
std::string UnitKey(const VexoLib::BridgeInfo& b) {
  if (!b.serialNumber.empty()) return "serial " + b.serialNumber;
  if (!b.location.empty()) return "port " + b.location;
  return "path " + b.path;
}

std::string Padded(const std::string& text, std::size_t width) {
  // The comparison keeps the unsigned subtraction from wrapping; a longer text comes back uncut.
  return text + std::string(width > text.size() ? width - text.size() : 0, ' ');
}

std::size_t TellUnits(Report& report, const std::vector<const UnitOutcome*>& outcomes) {
  nlohmann::json listed = nlohmann::json::array();
  std::size_t failed = 0;
  std::vector<std::vector<std::string>> rows = {{"UNIT", "OUTCOME", "TIME", "CAUSE"}};
  for (const UnitOutcome* unit : outcomes) {
    const UnitOutcome& o = *unit;
    if (o.result != Result::Ok) ++failed;
    nlohmann::json entry = BridgeJson(o.bridge);
    entry["outcome"] = OutcomeWord(o);
    entry["result"] = WordOf(o.result);
    // An empty message becomes null, so the key is in each entry, unlike "run".
    entry["message"] = o.message.empty() ? nlohmann::json() : nlohmann::json(o.message);
    entry["seconds"] = static_cast<double>(o.duration.count()) / 1000.0;
    if (o.ran && o.result != Result::Ok) entry["run"] = TellFailure(o.report).json;
    listed.push_back(entry);
    rows.push_back({UnitName(o.bridge), OutcomeWord(o), o.ran ? DurationText(o.duration) : "-",
                    o.result == Result::Ok ? "" : o.message});
  }
  report.Set("units", listed);
  std::vector<std::size_t> widths(4, 0);
  for (const auto& row : rows) {
    for (std::size_t i = 0; i < 3; ++i) widths[i] = std::max(widths[i], row[i].size());
  }
  // The heading is a row too: with no outcomes the table is left out, though "units" is still set,
  // as an empty array.
  if (rows.size() > 1) {
    for (const auto& row : rows) {
      std::string line = Padded(row[0], widths[0]) + "  " + Padded(row[1], widths[1]) + "  " +
                         Padded(row[2], widths[2]) + "  " + row[3];
      while (!line.empty() && line.back() == ' ') line.pop_back();
      report.Say(line);
    }
  }
  return failed;
}

}  // namespace Vexo
