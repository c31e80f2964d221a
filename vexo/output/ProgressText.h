// The texts of a programming run's progress: a bar redrawn in place on a terminal, a plain line
// per change elsewhere, and how a duration reads in both.
#pragma once

#include <chrono>
#include <string>

namespace Vexo {

// Whole seconds: "7 s", "2 min 05 s".
std::string DurationText(std::chrono::milliseconds duration);
// "[##########----------]  50 %  about 20 s left", no wider than `columns` - 1 (a line that
// fills the last column makes some terminals wrap); the bar goes first when room is short.
std::string ProgressBar(int percent, std::chrono::milliseconds left, int columns);
// "50 % of the region walked, about 20 s left".
std::string ProgressLine(int percent, std::chrono::milliseconds left);

}  // namespace Vexo
