// The modal box of background errors. In a file of its own so that the backend's tests, which
// must never block on a box no one can close, link a recording one in its place.
#include "Win32Api.h"

namespace VexoLib::platform {

int MessageBoxW(HWND owner, const WCHAR* text, const WCHAR* caption, UINT type) {
  // No caption means an empty title bar: given none at all, Windows titles the box "Error".
  return win32::MessageBoxW(owner, text, caption != nullptr ? caption : u"", type);
}

}  // namespace VexoLib::platform
