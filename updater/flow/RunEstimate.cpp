#include "RunEstimate.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <string_view>

namespace TiloUpdate {

namespace {

using std::chrono::milliseconds;

// The run's own pauses: after the update request and after the erase, then after each program
// packet and after the program-complete command.
constexpr milliseconds kLongPause{5000};
constexpr milliseconds kPacketPause{50};
// An answer: one report out and one back, each at least a 1 ms USB frame.
constexpr milliseconds kAnswer{2};
constexpr std::size_t kPacketBytes = 52;

// The data bytes of the image's data records. The run sends them 52 to a packet; blank
// stretches it skips and records outside the unit's region only make it shorter.
std::size_t DataBytes(const std::vector<std::string>& hexLines) {
  std::size_t bytes = 0;
  for (const std::string_view line : hexLines) {
    if (line.size() < 9 || line[0] != ':' || line.substr(7, 2) != "00") continue;
    unsigned count = 0;
    const auto digits = line.substr(1, 2);
    if (std::from_chars(digits.data(), digits.data() + digits.size(), count, 16).ec == std::errc{}) {
      bytes += count;
    }
  }
  return bytes;
}

}  // namespace

milliseconds ExpectedRunTime(const std::vector<std::string>& hexLines) {
  const auto packets = static_cast<long>((DataBytes(hexLines) + kPacketBytes - 1) / kPacketBytes);
  return 2 * (kAnswer + kLongPause) + (packets + 1) * (kAnswer + kPacketPause);
}

std::string InterruptNotice(milliseconds remaining) {
  const auto seconds = std::max<long long>(1, (remaining.count() + 500) / 1000);
  return "The update cannot be interrupted now; it ends in about " + std::to_string(seconds) +
         " s.";
}

}  // namespace TiloUpdate
