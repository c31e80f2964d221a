// The plainest program that makes the update the library makes: two descriptors on the node,
// the same frames written and their answers read, the same pauses and the same debugger lines
// to syslog. It is the baseline the benchmark holds the library and the programs against.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace UpdateCpu {

// The image as the library's loader builds it from the embedded records: 0xFF, then the data
// records inside the region.
std::vector<std::uint8_t> PlainImage();

// One whole update; false when an exchange failed. Each exchange writes its frame and reads the
// answer at once, and polls only when nothing has come yet, as the library's backend does.
bool PlainUpdate(const std::string& node, const std::vector<std::uint8_t>& image);

// A thread that does nothing but wake `count` times, `every` apart, paused as the plain loop
// pauses: the cost of a wake alone.
void WakeOnly(std::chrono::milliseconds every, int count);
// A run's length in ticks of 250 ms (its 46.3 s of pauses, and the exchanges).
inline constexpr int kRunWakes = 188;

}  // namespace UpdateCpu
