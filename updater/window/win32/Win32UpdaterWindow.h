// The windowed updater in Win32 and the common controls: the window built from the shared
// layout (static texts, a progress bar, one push button), laid out for the monitor's DPI and
// again when it changes, drawn from the model's views. The window itself receives the
// device-change messages, and the thread's own message loop runs the device object's ticks.
#pragma once

#include <windows.h>

#include <array>
#include <memory>

#include "UpdaterModel.h"
#include "WindowIdentity.h"
#include "WindowParts.h"

namespace TiloWindow {

class Win32UpdaterWindow {
 public:
  // Creates the window, hidden; Show shows it, then looks for the bridge.
  explicit Win32UpdaterWindow(HINSTANCE instance);
  ~Win32UpdaterWindow();
  Win32UpdaterWindow(const Win32UpdaterWindow&) = delete;
  Win32UpdaterWindow& operator=(const Win32UpdaterWindow&) = delete;

  void Show(int showCommand);
  [[nodiscard]] HWND Handle() const { return window_; }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  void CreateParts();
  void MakeFonts();
  void Draw(const WindowView& view);
  void Layout();
  [[nodiscard]] int Scaled(int dips) const { return MulDiv(dips, static_cast<int>(dpi_), 96); }
  [[nodiscard]] HFONT FontOf(PartKind kind) const;
  void Press();

  HINSTANCE instance_;
  HWND window_ = nullptr;
  std::array<HWND, kPartCount> parts_{};
  std::array<RECT, kPartCount> placed_{};  // where each part is now; empty while hidden
  SIZE size_{};                            // the window's outer size now
  UINT dpi_ = 96;
  HFONT text_ = nullptr;
  HFONT strong_ = nullptr;
  HFONT heading_ = nullptr;
  WindowView shown_;
  std::unique_ptr<UpdaterModel> model_;
};

}  // namespace TiloWindow
