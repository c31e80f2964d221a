// The monitor's DPI and what depends on it, through the per-monitor functions where Windows has
// them (Windows 10 1607 on) and the system-wide ones before.
#pragma once

#include <windows.h>

namespace TiloWindow {

// The DPI of the monitor the window is on.
UINT DpiOf(HWND window);
// The message font at `dpi`.
LOGFONTW MessageFontFor(UINT dpi);
// The window's outer size for a client area of `width` by `height`.
SIZE WindowSizeFor(int width, int height, DWORD style, DWORD exStyle, UINT dpi);

}  // namespace TiloWindow
