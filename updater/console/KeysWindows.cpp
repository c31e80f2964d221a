// Key presses on Windows. On a console, the C runtime's single-key reads: _getche shows the
// key, _getch does not, and neither waits for Enter. When standard input is a pipe or a file,
// those read the console itself and fail (or wait for a console that is not there), so one
// byte of standard input is one key press, as on POSIX.
#include <conio.h>
#include <windows.h>

#include <cstdio>

#include "Keys.h"

namespace TiloUpdate::keys {

namespace {

bool IsConsole(HANDLE input) {
  DWORD mode = 0;
  return input != nullptr && GetConsoleMode(input, &mode) != 0;
}

std::optional<char> ReadConsoleKey(Echo echo) {
  const int key = echo == Echo::Shown ? _getche() : _getch();
  // A function or arrow key comes as a prefix and a second code; the pair is one key press,
  // and one with no character of its own.
  if (key == 0 || key == 0xE0) {
    _getch();
    return '\0';
  }
  return static_cast<char>(key);
}

std::optional<char> ReadInputByte(HANDLE input, Echo echo) {
  char key = 0;
  DWORD read = 0;
  if (ReadFile(input, &key, 1, &read, nullptr) == 0 || read != 1) return std::nullopt;
  if (echo == Echo::Shown) {
    // Through the C runtime's stdout, which the console's lines go through as well, so the
    // echo keeps its place among them. An unwritable output loses only the echo.
    std::fputc(static_cast<unsigned char>(key), stdout);
    std::fflush(stdout);
  }
  return key;
}

}  // namespace

std::optional<char> ReadKeyPress(Echo echo) {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (IsConsole(input)) return ReadConsoleKey(echo);
  return ReadInputByte(input, echo);
}

}  // namespace TiloUpdate::keys
