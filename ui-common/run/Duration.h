// How a duration reads wherever a run's time is told: whole seconds, then minutes.
#pragma once

#include <chrono>
#include <string>

namespace Vexo {

// Whole seconds, rounded: "7 s", "2 min 05 s".
std::string DurationText(std::chrono::milliseconds duration);

}  // namespace Vexo
