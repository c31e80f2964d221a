/*
 * Asks the C runtime whether the streams are terminals, and the console for its width.
 */
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "Terminal.h"

namespace Vexo {

bool StandardInputIsTerminal() { return _isatty(_fileno(stdin)) != 0; }
bool StandardErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

int StandardErrorColumns() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info) != 0) {
    // Both edges belong to the window, hence the 1: 0 to 119 is 120 columns.
    return info.srWindow.Right - info.srWindow.Left + 1;
  }
  return 80;
}

}  // namespace Vexo
