/*
 * Answers questions about DPI with the per-DPI functions of user32 when they exist, and otherwise
 * with the system-wide ones. The newer functions are looked up by name at run time, because
 * linking to them directly would keep the program from loading on a Windows without them. Each
 * lookup is done once and kept in a function-local static.
 */
#include "Dpi.h"

namespace TiloWindow {

namespace {

// A function of user32 that older Windows lacks; null there.
template <class Function>
Function User32(const char* name) {
  const HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (user32 == nullptr) return nullptr;
  // Through the generic function pointer: what GetProcAddress returns has no type of its own.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(user32, name)));
}

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using SystemParametersInfoForDpiFn = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);
using AdjustWindowRectExForDpiFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);

// The DPI of the whole screen, read from its device context; 96, the unscaled value, stands in
// when the driver reports nothing usable.
UINT ScreenDpi() {
  const HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

}  // namespace

UINT DpiOf(HWND window) {
  static const auto getDpiForWindow = User32<GetDpiForWindowFn>("GetDpiForWindow");
  if (getDpiForWindow != nullptr) {
    const UINT dpi = getDpiForWindow(window);
    // GetDpiForWindow returns 0 for an invalid window, which would scale all sizes to nothing.
    if (dpi != 0) return dpi;
  }
  return ScreenDpi();
}

LOGFONTW MessageFontFor(UINT dpi) {
  static const auto forDpi = User32<SystemParametersInfoForDpiFn>("SystemParametersInfoForDpi");
  NONCLIENTMETRICSW metrics{};
  // Windows checks this size and fails the call if it is not set.
  metrics.cbSize = sizeof metrics;
  if (forDpi != nullptr && forDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi) != FALSE) {
    return metrics.lfMessageFont;
  }
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  // In the screen's DPI: scaled to the monitor's.
  metrics.lfMessageFont.lfHeight = MulDiv(metrics.lfMessageFont.lfHeight, static_cast<int>(dpi),
                                          static_cast<int>(ScreenDpi()));
  return metrics.lfMessageFont;
}

SIZE WindowSizeFor(int width, int height, DWORD style, DWORD exStyle, UINT dpi) {
  static const auto forDpi = User32<AdjustWindowRectExForDpiFn>("AdjustWindowRectExForDpi");
  RECT rect{0, 0, width, height};
  // The fallback also runs when the newer function is there but fails. AdjustWindowRectEx knows
  // only the system's DPI, so its frame can differ from the monitor's.
  if (forDpi == nullptr || forDpi(&rect, style, FALSE, exStyle, dpi) == FALSE) {
    AdjustWindowRectEx(&rect, style, FALSE, exStyle);
  }
  return {rect.right - rect.left, rect.bottom - rect.top};
}

}  // namespace TiloWindow
