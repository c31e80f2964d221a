/*
 * Rounds milliseconds to whole seconds, then splits a minute or more into minutes and seconds.
 */
#include "Duration.h"

#include <algorithm>

namespace Vexo {

std::string DurationText(std::chrono::milliseconds duration) {
  // Halves round up: 59500 ms gives 60, told as "1 min 00 s"; a negative duration gives 0.
  const long long seconds = std::max<long long>(0, (duration.count() + 500) / 1000);
  if (seconds < 60) return std::to_string(seconds) + " s";
  const long long rest = seconds % 60;
  std::string text = std::to_string(seconds / 60);
  text += rest < 10 ? " min 0" : " min ";
  text += std::to_string(rest);
  text += " s";
  return text;
}

}  // namespace Vexo
