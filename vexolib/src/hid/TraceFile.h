// The trace being written, one JSON object a line (docs/trace-format.md): the process's one
// recorder, which the HID calls of the device object (TracedHid.h) tell what they did.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "../../platform/Platform.h"

namespace VexoLib::trace {

inline constexpr int kVersion = 1;

// Whether a trace is under way; before the first answer, the environment is looked at once.
bool Active();
// Writes one event: `fields` are the object's members after "t" and "event", already JSON
// (`"path": "...", "result": "ok"`), without braces; empty for none.
void Event(std::string_view event, const std::string& fields);
// The number of the next handle the trace tells of.
std::uint32_t NextHandle();

// JSON pieces.
std::string Quoted(std::string_view text);
std::string HexBytes(const std::uint8_t* bytes, std::size_t count);
const char* Word(platform::HidOpenError error);
const char* Word(platform::TransferResult result);
const char* Word(platform::HidAccess access);
const char* Word(platform::HidUse use);

}  // namespace VexoLib::trace
