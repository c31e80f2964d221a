// How the window and its parts are found from outside the program (an accessibility tool, the
// end-to-end driver): the window class, and control IDs that count the parts of WindowParts.h.
#pragma once

namespace TiloWindow {

inline constexpr const wchar_t* kWindowClass = L"TiloZeUpdaterWindow";
inline constexpr int kFirstPartId = 100;  // plus the part's index

}  // namespace TiloWindow
