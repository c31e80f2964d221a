// The calling thread's message loop: GetMessageW / PeekMessageW and DispatchMessageW, which
// runs window procedures and thread-timer ticks on this thread.
#include "Win32Api.h"

namespace VexoLib::platform {

int RunMessageLoopUM() {
  win32::MSG msg{};
  for (;;) {
    const BOOL got = win32::GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) return static_cast<int>(msg.wParam);  // WM_QUIT
    if (got == -1) return -1;
    win32::TranslateMessage(&msg);
    win32::DispatchMessageW(&msg);
  }
}

bool PumpMessagesUM() {
  win32::MSG msg{};
  while (win32::PeekMessageW(&msg, nullptr, 0, 0, win32::PM_REMOVE) != FALSE) {
    if (msg.message == WM_QUIT) return false;  // taken, as GetMessageW takes it
    win32::TranslateMessage(&msg);
    win32::DispatchMessageW(&msg);
  }
  return true;
}

void PostQuitMessageUM(int exitCode) { win32::PostQuitMessage(exitCode); }

}  // namespace VexoLib::platform
