// The host's face of the platform's per-thread message loop.
#include "vexolib/MessageLoop.h"

#include <stdexcept>

#include "../platform/Platform.h"

namespace VexoLib {

int RunMessageLoop() { return platform::RunMessageLoopUM(); }
bool PumpMessages() { return platform::PumpMessagesUM(); }
void PostQuit(int exitCode) { platform::PostQuitMessageUM(exitCode); }

MessageWindow::MessageWindow(Handler handler)
    : handle_(platform::CreateMessageWindowUM(
          [handler = std::move(handler)](platform::HWND window, platform::UINT msg,
                                         platform::WPARAM wParam,
                                         platform::LPARAM lParam) -> platform::LRESULT {
            return handler ? handler(window, msg, wParam, lParam) : 0;
          })) {
  if (handle_ == nullptr) throw std::runtime_error("Cannot create a message window.");
}

MessageWindow::~MessageWindow() { platform::DestroyWindowUM(handle_); }

bool MessageWindow::Post(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) const {
  return platform::PostMessageW(handle_, msg, wParam, lParam) != platform::FALSE;
}

}  // namespace VexoLib
