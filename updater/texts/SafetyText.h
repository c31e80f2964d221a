// The safety text of the update's warning: the console's warning shows it as two lines of its
// 65-column box, the window as one paragraph. One text, so that both programs say the same.
#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace TiloUpdate {

inline constexpr std::array<const char*, 2> kSafetyLines = {
    "Please close all running programs and disable energy saving mode,",
    "screen saver and anti-virus softwares."};

// The console's box is this wide; each of its lines is filled with spaces to the width.
inline constexpr std::size_t kWarningWidth = 65;

// The lines as one paragraph.
inline std::string SafetyParagraph() { return std::string(kSafetyLines[0]) + " " + kSafetyLines[1]; }

}  // namespace TiloUpdate
