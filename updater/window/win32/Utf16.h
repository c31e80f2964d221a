// The window's texts are UTF-8, as everywhere in the project; Win32's wide functions take
// UTF-16.
#pragma once

#include <windows.h>

#include <string>

namespace TiloWindow {

inline std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

}  // namespace TiloWindow
