// The texts of a programming run's progress: a bar redrawn in place on a terminal, a plain line
// per change elsewhere, the run's phase in words, and how a duration reads in all of them.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "run/Duration.h"  // DurationText

namespace Vexo {

// What the run does in `phase` (the library's phases; 0 before the first): "update request
// (5 s pause)", "erasing the unit", "erased (5 s pause)", "packet 301 of 725", "closing".
std::string PhaseText(int phase, std::uint32_t packet, std::uint32_t packets);
// "[############------------]  50 %  packet 363 of 725, about 20 s left", no wider than
// `columns` - 1 (a line that fills the last column makes some terminals wrap). The bar is 24
// wide, or narrower on a narrow terminal, whatever the text; it goes first when room is short,
// then the end of the text.
std::string ProgressBar(int percent, const std::string& state, int columns);
// "50 % packet 363 of 725, about 20 s left".
std::string ProgressLine(int percent, const std::string& state);

}  // namespace Vexo
