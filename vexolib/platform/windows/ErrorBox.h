// The modal box of background errors.
#pragma once

#include <string>

#include "SystemCalls.h"

namespace VexoLib::platform::win32 {

// `text` alone with an OK button, owned by no window. The caption is empty, not null: a null
// caption makes the system title the box "Error".
void ShowErrorBox(MessageBoxWFn messageBox, const std::string& text);

}  // namespace VexoLib::platform::win32
