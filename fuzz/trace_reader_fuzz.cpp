// The trace reader on any text: it must end, refuse what is no trace with a line number inside
// the text, and a trace it accepts must replay without fault: every recorded write given back
// answers as recorded, and a write of other bytes is told as a difference at a recorded line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <variant>

#include "TraceReplay.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::istringstream in(text);
  auto read = VexoLib::emulator::Trace::Read(in);
  if (const auto* problem = std::get_if<std::string>(&read)) {
    // "line N: ..." with N a line of the text (or 1 for an empty one).
    if (problem->rfind("line ", 0) != 0) std::abort();
    const unsigned long line = std::strtoul(problem->c_str() + 5, nullptr, 10);
    std::size_t lines = 1;
    for (const char c : text) lines += c == '\n' ? 1U : 0U;
    if (line < 1 || line > lines) std::abort();
    return 0;
  }
  const auto& trace = std::get<VexoLib::emulator::Trace>(read);
  VexoLib::emulator::TraceReplay replay(trace);
  for (const auto& exchange : trace.Exchanges()) {
    const auto reply = replay.Next(exchange.written);
    if (reply.answers.size() != exchange.answers.size() || reply.vanish != exchange.gone) std::abort();
  }
  if (!replay.Finished() || replay.FirstDifference() || replay.Unreplayed()) std::abort();
  VexoLib::emulator::Report other{};
  other[1] = 0x77;
  replay.Next(other);
  if (!replay.FirstDifference()) std::abort();
  return 0;
}
