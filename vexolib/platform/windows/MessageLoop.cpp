// The calling thread's message loop: GetMessageW / PeekMessageW and DispatchMessageW, which
// runs window procedures and thread-timer ticks on this thread.
#include "../Platform.h"
#include "Win32Api.h"

namespace VexoLib::platform {

int RunMessageLoop() {
  win32::MSG msg{};
  for (;;) {
    const win32::BOOL got = win32::GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) return static_cast<int>(msg.wParam);  // WM_QUIT
    if (got == -1) return -1;
    win32::TranslateMessage(&msg);
    win32::DispatchMessageW(&msg);
  }
}

bool PumpMessages() {
  win32::MSG msg{};
  while (win32::PeekMessageW(&msg, nullptr, 0, 0, win32::PM_REMOVE) != win32::FALSE) {
    if (msg.message == win32::WM_QUIT) return false;  // taken, as GetMessageW takes it
    win32::TranslateMessage(&msg);
    win32::DispatchMessageW(&msg);
  }
  return true;
}

void PostQuit(int exitCode) { win32::PostQuitMessage(exitCode); }

// A Windows host runs the thread's own loop (GetMessageW, MsgWaitForMultipleObjects), which
// dispatches the library's messages and ticks with its own: there is nothing to poll.
int MessageLoopDescriptor() { return -1; }
std::int32_t MillisecondsUntilNextTick() { return -1; }
// The system's timers tick as the system has them.
void SetTimerTolerance(std::uint32_t /*toleranceMs*/) {}

}  // namespace VexoLib::platform
