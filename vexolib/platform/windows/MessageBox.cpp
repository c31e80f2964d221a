// The modal box of background errors. In a file of its own so that the backend's smoke tests,
// which must never block on a box no one can close, link a recording one in its place.
#include "../Platform.h"
#include "ErrorBox.h"
#include "Win32Api.h"

namespace VexoLib::platform {

void ShowMessageBox(const std::string& text) { win32::ShowErrorBox(&win32::MessageBoxW, text); }

}  // namespace VexoLib::platform
