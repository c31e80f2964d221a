#include "ImageSummary.h"

#include "flash/RunSchedule.h"
#include "output/ProgressText.h"

namespace Vexo {

namespace {

std::string Count(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

nlohmann::json ImageJson(const VexoLib::HexFileCheck& check) {
  return {{"loaded", check.loaded},
          {"lines", check.lines},
          {"bytesInRegion", check.bytesInRegion},
          {"recordsBelowRegion", check.recordsBelowRegion},
          {"recordsAboveRegion", check.recordsAboveRegion},
          {"programPackets", check.programPackets},
          {"endOfFileLine", check.endOfFileLine != 0 ? nlohmann::json(check.endOfFileLine) : nlohmann::json()},
          {"lineAfterEnd", check.lineAfterEnd != 0 ? nlohmann::json(check.lineAfterEnd) : nlohmann::json()},
          {"badLine", check.loaded ? nlohmann::json() : nlohmann::json(check.badLine)},
          {"problem", check.loaded ? nlohmann::json() : nlohmann::json(check.problem)}};
}

std::string ImageText(const std::string& file, const VexoLib::HexFileCheck& check) {
  return file + ": " + Count(check.lines, "line", "lines") + ", " +
         Count(check.bytesInRegion, "byte", "bytes") + " inside the region, " +
         Count(check.recordsBelowRegion, "data record", "data records") + " below and " +
         std::to_string(check.recordsAboveRegion) + " above it skipped; " +
         Count(check.programPackets, "program packet", "program packets") + ", about " +
         DurationText(RunSchedule(check.packetAt).Total());
}

std::optional<std::string> ImageRefusal(const std::string& file, const VexoLib::HexFileCheck& check) {
  if (!check.loaded) return file + ":" + std::to_string(check.badLine) + ": " + check.problem;
  if (check.lines == 0) return file + " is empty";
  // The loader takes a file without its end as it goes; the unit would get half an image.
  if (check.endOfFileLine == 0) {
    return file + ":" + std::to_string(check.lines) +
           ": the file ends without its end-of-file record (:00000001FF); it looks cut short";
  }
  if (check.lineAfterEnd != 0) {
    return file + ":" + std::to_string(check.lineAfterEnd) + ": text follows the end-of-file record of line " +
           std::to_string(check.endOfFileLine) +
           ", which the unit would never get; is this two files joined?";
  }
  if (check.bytesInRegion == 0) {
    return file + " puts nothing into the Tilo unit's region (byte addresses 0x4000 to 0x27FFF)";
  }
  return std::nullopt;
}

}  // namespace Vexo
