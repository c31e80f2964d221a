// What the window shows at a moment: each part's text and whether it is shown, the bar's
// per-cent, and the button. Made from the updater's state by Describe (WindowTexts.h); the
// windows only draw it.
#pragma once

#include <array>
#include <string>

#include "WindowParts.h"

namespace TiloWindow {

struct PartView {
  std::string text;
  bool shown = false;
  friend bool operator==(const PartView&, const PartView&) = default;
};

struct WindowView {
  std::string title;  // the window's title bar
  std::array<PartView, kPartCount> parts;
  int percent = 0;  // the bar, 0 to 100
  bool buttonEnabled = false;

  [[nodiscard]] const PartView& operator[](Part part) const { return parts[Index(part)]; }
  PartView& operator[](Part part) { return parts[Index(part)]; }
  friend bool operator==(const WindowView&, const WindowView&) = default;
};

}  // namespace TiloWindow
