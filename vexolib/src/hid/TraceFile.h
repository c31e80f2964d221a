// The trace being written, one JSON object a line (docs/trace-format.md): the process's one
// recorder, which the HID calls of the device object (TracedHid.h) tell what they did.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "../../platform/Platform.h"

namespace VexoLib::trace {

inline constexpr int kVersion = 1;

// An event's members after "t" and "event", appended in place: one buffer a line, since a
// transfer's line is written at every report of an update.
class Fields {
 public:
  Fields& Text(std::string_view name, std::string_view value);
  Fields& Number(std::string_view name, std::uint64_t value);
  Fields& Word(std::string_view name, std::string_view word);  // a value without escapes
  Fields& Hex(std::string_view name, const std::uint8_t* bytes, std::size_t count);
  Fields& Null(std::string_view name);
  // A member whose value is JSON already (an array).
  Fields& Json(std::string_view name, std::string_view json);
  [[nodiscard]] const std::string& Members() const { return text_; }

 private:
  void Name(std::string_view name);
  std::string text_;
};

// Whether a trace is under way; before the first answer, the environment is looked at once.
bool Active();
// Writes one event with its members; none for an event that has none.
void Event(std::string_view event, const Fields& fields = {});
// The number of the next handle the trace tells of.
std::uint32_t NextHandle();

// Appends `text` to `out` as a JSON string, quotes included.
void AppendQuoted(std::string& out, std::string_view text);
const char* Word(platform::HidOpenError error);
const char* Word(platform::TransferResult result);
const char* Word(platform::HidAccess access);
const char* Word(platform::HidUse use);

}  // namespace VexoLib::trace
