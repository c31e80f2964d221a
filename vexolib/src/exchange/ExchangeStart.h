// Starting a write or read request, shared by the public operations and the commands.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "../DeviceState.h"
#include "../io/Transfer.h"

namespace VexoLib {

enum class ExchangeKind { Write, Read };

using Message = std::array<std::uint8_t, 64>;

// The report of a message held in `array`: elements 0 to 63 as report bytes 1 to 64. An array
// shorter than 64 is read no further than its end, and the missing bytes go out as 0.
Report ReportFrom(const ByteArray& array);
Report ReportFrom(const Message& message);

struct ExchangeStarted {
  // 1: refused, the run mode is not 0; -2: the previous thread of the kind still runs; -1:
  // blocking, and the thread was abandoned after its wait; 0 otherwise.
  std::int32_t code = 0;
  // Blocking, and the thread ended within the wait: its own outcome.
  std::optional<std::uint8_t> outcome;
  // The report went out (for a read, and the answer came back).
  [[nodiscard]] bool Completed() const;
};

ExchangeStarted StartExchange(VexoDevice::State& d, ExchangeKind kind, const Report& report,
                              bool blocking);

}  // namespace VexoLib
