// Single key presses from standard input, without waiting for a line: the one
// platform-specific piece of the console (KeysPosix.cpp, KeysWindows.cpp).
#pragma once

#include <optional>

namespace TiloUpdate::keys {

enum class Echo { Shown, Hidden };

// Reads one key press and, with Echo::Shown, shows its character. When standard input is not
// a terminal, one byte is one key press. Nothing once input has ended.
std::optional<char> ReadKeyPress(Echo echo);

}  // namespace TiloUpdate::keys
