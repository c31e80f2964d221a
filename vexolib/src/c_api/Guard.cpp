/*
 * Counts how deep the calling thread is in host callbacks, which vexo_bridge_close and
 * vexo_bridge_program consult to refuse, and copies texts out cut to the caller's buffer.
 */
#include "Guard.h"

#include <algorithm>
#include <cstring>

namespace VexoLib::capi {

namespace {
// A count, not a flag: when callbacks nest, the inner scope's end must not clear the outer one's
// mark.
thread_local int callbackDepth = 0;
}  // namespace

CallbackScope::CallbackScope() { ++callbackDepth; }
CallbackScope::~CallbackScope() { --callbackDepth; }
bool InCallback() { return callbackDepth > 0; }

vexo_status CopyText(const std::string& text, char* buffer, std::size_t size, std::size_t* needed) {
  if (needed != nullptr) *needed = text.size() + 1;
  if (buffer == nullptr) return size == 0 ? VEXO_E_BUFFER_TOO_SMALL : VEXO_E_INVALID_ARGUMENT;
  if (size == 0) return VEXO_E_BUFFER_TOO_SMALL;
  // One byte is kept for the NUL: "1.10" into size 4 gives "1.1", needed 5 and
  // VEXO_E_BUFFER_TOO_SMALL.
  const std::size_t n = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return n == text.size() ? VEXO_OK : VEXO_E_BUFFER_TOO_SMALL;
}

}  // namespace VexoLib::capi
