// Starting a write or read request, shared by the public operations and the device commands.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "../../platform/Platform.h"
#include "../DeviceState.h"

namespace VexoLib {

enum class RequestKind { Write, Read };

using Message = std::array<std::uint8_t, 64>;

// The report of a message held in `array`: elements 0 to 63 as report bytes 1 to 64. An array
// shorter than 64 is read no further than its end, and the missing bytes go out as 0.
platform::HidReport ReportFrom(const ByteArray& array);
platform::HidReport ReportFrom(const Message& message);

struct RequestStarted {
  // 1: refused, the run mode is not 0; -2: the previous thread of the kind still runs; -1:
  // blocking, and the thread was abandoned after its wait; 0 otherwise.
  std::int32_t code = 0;
  // Blocking, and the thread ended within the wait: its own outcome.
  std::optional<std::uint8_t> outcome;
  // The report went out (for a read, and the answer came back).
  [[nodiscard]] bool Completed() const;
};

RequestStarted StartRequest(VexoDevice::State& d, RequestKind kind,
                            const platform::HidReport& report, bool blocking);

}  // namespace VexoLib
