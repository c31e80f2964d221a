/*
 * Hands error text to the platform, whose message box shows it.
 */
#include "../platform/Platform.h"
#include "DeviceOps.h"

namespace VexoLib {

void ShowErrorMessage(const std::string& text) { platform::ShowMessageBox(text); }

}  // namespace VexoLib
