/*
 * Turns the result of a HEX file check into three forms: JSON fields, a one-line summary and a
 * reason for refusal. They share no state and read the same check, in which a line number of 0
 * means that there is no such line.
 */
#include "ImageSummary.h"

#include <cstdio>

#include "flash/RunSchedule.h"
#include "output/ProgressText.h"

namespace Vexo {

namespace {

// The loader's words for a line that does not begin with the record's colon.
constexpr const char* kNoColon = "the line does not begin with ':'";

std::string Hex(std::uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
  return text;
}

std::string Count(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

// An empty file passes the loader, so it is told apart by its line count: "loaded" is false and
// "problem" says it is empty, while "badLine" stays null because no line failed.
nlohmann::json ImageJson(const VexoLib::HexFileCheck& check) {
  // An empty file loads nothing: not a file that loaded.
  const bool loaded = check.loaded && check.lines != 0;
  return {{"loaded", loaded},
          {"lines", check.lines},
          {"bytesInRegion", check.bytesInRegion},
          {"recordsBelowRegion", check.recordsBelowRegion},
          {"recordsAboveRegion", check.recordsAboveRegion},
          {"programPackets", check.programPackets},
          {"endOfFileLine", check.endOfFileLine != 0 ? nlohmann::json(check.endOfFileLine) : nlohmann::json()},
          {"lineAfterEnd", check.lineAfterEnd != 0 ? nlohmann::json(check.lineAfterEnd) : nlohmann::json()},
          {"badLine", check.loaded ? nlohmann::json() : nlohmann::json(check.badLine)},
          {"problem", loaded ? nlohmann::json()
                             : nlohmann::json(check.loaded ? std::string("the file is empty") : check.problem)}};
}

// The time comes from a schedule built out of the check's packet positions, so it is an estimate
// made before anything runs.
std::string ImageText(const std::string& file, const VexoLib::HexFileCheck& check) {
  return file + ": " + Count(check.lines, "line", "lines") + ", " +
         Count(check.bytesInRegion, "byte", "bytes") + " inside the region, " +
         Count(check.recordsBelowRegion, "data record", "data records") + " below and " +
         std::to_string(check.recordsAboveRegion) + " above it skipped; " +
         Count(check.programPackets, "program packet", "program packets") + ", about " +
         DurationText(RunSchedule(check.packetAt).Total());
}

std::optional<std::string> ImageRefusal(const std::string& file, const VexoLib::HexFileCheck& check) {
  // Its very first character tells a file that is no Intel HEX text at all.
  if (!check.loaded && check.badLine == 1 && check.problem == kNoColon) {
    return file + " is not an Intel HEX text file: the first line does not begin with ':'";
  }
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
    std::string why = file + " puts nothing into the Tilo unit's region (byte addresses 0x4000 to 0x27FFF)";
    // dataEnd is one past the last data byte, hence the minus one: data from 0x0 with dataEnd
    // 0x4000 is told as "0x0 to 0x3FFF". A dataEnd of 0 stands for no data, and testing it first
    // keeps the subtraction from wrapping.
    if (check.dataEnd != 0) {
      why += ": its data lies at " + Hex(check.dataBegin) + " to " + Hex(check.dataEnd - 1) +
             "; is it made for another device?";
    } else {
      why += ": it holds no data";
    }
    return why;
  }
  return std::nullopt;
}

}  // namespace Vexo
