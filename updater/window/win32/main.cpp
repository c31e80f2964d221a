// TILO_ZE_updater.exe: the Tilo ZE update in a window (Win32), for end users. It carries the
// same firmware image as TILO_ZE_update.exe.
#include <windows.h>
#include <commctrl.h>

#include <exception>

#include "Utf16.h"
#include "Win32UpdaterWindow.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  try {
    TiloWindow::Win32UpdaterWindow window(instance);
    window.Show(showCommand);
    MSG msg{};
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      // Tab, Enter and Space for the button, as in a dialog.
      if (window.Handle() != nullptr && IsDialogMessageW(window.Handle(), &msg) != FALSE) continue;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
  } catch (const std::exception& e) {
    MessageBoxW(nullptr, TiloWindow::Wide(e.what()).c_str(), L"TILO ZE update", MB_OK | MB_ICONERROR);
    return 1;
  }
}
