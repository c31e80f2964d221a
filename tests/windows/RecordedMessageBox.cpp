/*
 * Takes the place of the system's message box: each call stores its text in a list guarded by a
 * mutex and answers IDOK without waiting for a user.
 */
#include "RecordedMessageBox.h"

#include <mutex>

#include "Platform.h"
#include "Utf16.h"

namespace VexoLib {

namespace {

std::mutex gMutex;
std::vector<std::string> gTexts;

}  // namespace

namespace platform {

int MessageBoxW(HWND /*owner*/, const WCHAR* text, const WCHAR* /*caption*/, UINT /*type*/) {
  std::lock_guard lock(gMutex);
  gTexts.push_back(text == nullptr ? std::string() : Utf16ToUtf8(text));
  return IDOK;
}

}  // namespace platform

std::vector<std::string> testing::MessageBoxTexts() {
  std::lock_guard lock(gMutex);
  return gTexts;
}

}  // namespace VexoLib
