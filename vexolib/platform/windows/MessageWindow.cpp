// Windows of the calling thread: message-only windows whose procedure is a std::function, the
// subclassing of an existing window, and posted messages.
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "../Platform.h"
#include "Win32Api.h"

namespace VexoLib::platform {

namespace {

using win32::HWND;
using win32::LPARAM;
using win32::LRESULT;
using win32::UINT;
using win32::WCHAR;
using win32::WPARAM;
using SharedProc = std::shared_ptr<WindowProc>;

// A procedure is held by shared ownership while it runs, so that a window destroyed from
// inside its own procedure frees the procedure only once that call has returned.
LRESULT CallShared(const SharedProc& proc, HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (proc && *proc) return (*proc)(window, msg, wParam, lParam);
  return win32::DefWindowProcW(window, msg, wParam, lParam);
}

// ---- message-only windows: the procedure's holder sits in the window's user data ----------

LRESULT __stdcall MessageWindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* holder = reinterpret_cast<SharedProc*>(win32::GetWindowLongPtrW(window, win32::GWLP_USERDATA));
  if (holder == nullptr) return win32::DefWindowProcW(window, msg, wParam, lParam);
  const SharedProc proc = *holder;
  if (msg == win32::WM_NCDESTROY) {
    win32::SetWindowLongPtrW(window, win32::GWLP_USERDATA, 0);
    delete holder;  // NOLINT(cppcoreguidelines-owning-memory): owned by the window until here
  }
  return CallShared(proc, window, msg, wParam, lParam);
}

win32::HINSTANCE ThisModule() {
  static const int anchor = 0;
  win32::HMODULE module = nullptr;
  win32::GetModuleHandleExW(win32::GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                win32::GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            &anchor, &module);
  return module;
}

constexpr const WCHAR* kMessageWindowClass = u"VexoLib.MessageWindow";

// Registered once per process, in the module that holds the procedure.
bool MessageWindowClassRegistered() {
  static const bool registered = [] {
    win32::WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = MessageWindowProc;
    windowClass.hInstance = ThisModule();
    windowClass.lpszClassName = kMessageWindowClass;
    return win32::RegisterClassW(&windowClass) != 0 ||
           win32::GetLastError() == win32::ERROR_CLASS_ALREADY_EXISTS;
  }();
  return registered;
}

// ---- subclassed windows: the procedure each one was given, by window ----------------------

std::mutex& SubclassMutex() {
  static std::mutex mutex;
  return mutex;
}

std::map<HWND, SharedProc>& Subclassed() {
  static std::map<HWND, SharedProc> procs;
  return procs;
}

SharedProc SubclassProcOf(HWND window) {
  std::lock_guard lock(SubclassMutex());
  auto it = Subclassed().find(window);
  return it == Subclassed().end() ? nullptr : it->second;
}

LRESULT __stdcall SubclassProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  const SharedProc proc = SubclassProcOf(window);
  const LRESULT result = CallShared(proc, window, msg, wParam, lParam);
  if (msg == win32::WM_NCDESTROY) {
    std::lock_guard lock(SubclassMutex());
    Subclassed().erase(window);
  }
  return result;
}

}  // namespace

WindowHandle CreateMessageWindow(WindowProc proc) {
  if (!MessageWindowClassRegistered()) return nullptr;
  HWND window = win32::CreateWindowExW(0, kMessageWindowClass, nullptr, 0, 0, 0, 0, 0,
                                       win32::MessageOnlyParent(), nullptr, ThisModule(), nullptr);
  if (window == nullptr) return nullptr;
  auto holder = std::make_unique<SharedProc>(std::make_shared<WindowProc>(std::move(proc)));
  win32::SetWindowLongPtrW(window, win32::GWLP_USERDATA,
                           reinterpret_cast<win32::LONG_PTR>(holder.release()));
  return window;
}

bool DestroyMessageWindow(WindowHandle window) { return win32::DestroyWindow(window) != win32::FALSE; }

WindowProc SubclassWindow(WindowHandle window, WindowProc proc) {
  auto shared = std::make_shared<WindowProc>(std::move(proc));
  const auto current = reinterpret_cast<win32::WNDPROC>(
      win32::GetWindowLongPtrW(window, win32::GWLP_WNDPROC));
  if (current == nullptr) return {};  // not a window, or not one of this process
  {
    std::lock_guard lock(SubclassMutex());
    auto& entry = Subclassed()[window];
    if (current == SubclassProc && entry) {
      // Subclassed before: the new procedure goes in front of the one it replaces.
      WindowProc previous = *entry;
      entry = std::move(shared);
      return previous;
    }
    // In place before the window procedure changes: a message may arrive at once.
    entry = std::move(shared);
  }
  win32::SetLastError(win32::ERROR_SUCCESS);
  const auto previous = reinterpret_cast<win32::WNDPROC>(win32::SetWindowLongPtrW(
      window, win32::GWLP_WNDPROC, reinterpret_cast<win32::LONG_PTR>(SubclassProc)));
  if (previous == nullptr && win32::GetLastError() != win32::ERROR_SUCCESS) {
    std::lock_guard lock(SubclassMutex());
    Subclassed().erase(window);
    return {};
  }
  return [previous](WindowHandle w, std::uint32_t msg, std::uintptr_t wParam,
                    std::intptr_t lParam) {
    return win32::CallWindowProcW(previous, w, msg, wParam, lParam);
  };
}

bool PostWindowMessage(WindowHandle window, std::uint32_t msg, std::uintptr_t wParam,
                       std::intptr_t lParam) {
  return win32::PostMessageW(window, msg, wParam, lParam) != win32::FALSE;
}

}  // namespace VexoLib::platform
