#include "../platform/Platform.h"
#include "../platform/Utf16.h"
#include "DeviceOps.h"

namespace VexoLib {

void ShowErrorMessage(const std::string& text) {
  const std::u16string wide = platform::Utf8ToUtf16(text);
  platform::MessageBoxW(nullptr, wide.c_str(), nullptr, platform::MB_OK);
}

}  // namespace VexoLib
