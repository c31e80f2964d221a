// What every entry point of the C interface shares: no exception leaves it, a handle is used
// only on the thread that opened it, and a text goes out bounded by the caller's buffer.
#pragma once

#include <cstddef>
#include <new>
#include <stdexcept>
#include <string>

#include "vexolib/vexolib.h"

namespace VexoLib::capi {

// Runs `body`, turning whatever it throws into a status.
template <class Body>
vexo_status Guarded(Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return VEXO_E_NO_MEMORY;
  } catch (const std::invalid_argument&) {
    return VEXO_E_INVALID_ARGUMENT;
  } catch (...) {
    return VEXO_E_INTERNAL;
  }
}

// Marks the calling thread as inside a host's callback for as long as it lives: the loop that
// called it must not be made to wait for its own next tick.
class CallbackScope {
 public:
  CallbackScope();
  ~CallbackScope();
  CallbackScope(const CallbackScope&) = delete;
  CallbackScope& operator=(const CallbackScope&) = delete;
};
bool InCallback();

// `text` NUL-terminated into the caller's buffer, as much as fits; `needed` (may be null) gets
// the size that holds all of it.
vexo_status CopyText(const std::string& text, char* buffer, std::size_t size, std::size_t* needed);

}  // namespace VexoLib::capi
