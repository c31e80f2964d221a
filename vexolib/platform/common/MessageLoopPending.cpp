// Placeholder until the per-thread message loop lands: no window, no timer, nothing posted.
#include "../Platform.h"

namespace VexoLib::platform {

HWND CreateMessageWindowUM(WindowProc /*proc*/) { return nullptr; }
BOOL DestroyWindowUM(HWND /*window*/) { return FALSE; }
WindowProc SubclassWindowUM(HWND /*window*/, WindowProc /*proc*/) { return {}; }
BOOL PostMessageW(HWND /*window*/, UINT /*msg*/, WPARAM /*wParam*/, LPARAM /*lParam*/) {
  return FALSE;
}
std::uintptr_t SetTimerUM(UINT /*intervalMs*/, std::function<void()> /*tick*/) { return 0; }
BOOL KillTimerUM(std::uintptr_t /*timer*/) { return FALSE; }
int RunMessageLoopUM() { return 0; }
bool PumpMessagesUM() { return true; }
void PostQuitMessageUM(int /*exitCode*/) {}

}  // namespace VexoLib::platform
