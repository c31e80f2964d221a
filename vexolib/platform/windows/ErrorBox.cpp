/*
 * Converts the UTF-8 text to UTF-16 and passes it to the given message-box function.
 */
#include "ErrorBox.h"

#include "Utf16.h"

namespace VexoLib::platform::win32 {

void ShowErrorBox(MessageBoxWFn messageBox, const std::string& text) {
  const std::u16string wide = Utf8ToUtf16(text);
  messageBox(nullptr, wide.c_str(), u"", MB_OK);
}

}  // namespace VexoLib::platform::win32
