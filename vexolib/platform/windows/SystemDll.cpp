/*
 * Loads a system DLL when the object is built and looks up its exports on request. The constructor
 * does not report a failed load: it leaves a null module, for which each later Resolve throws
 * BindingError.
 */
#include "SystemDll.h"

#include <stdexcept>

#include "Utf16.h"

namespace VexoLib::platform::win32 {

// The name is kept as UTF-8 because the error texts are narrow strings.
SystemDll::SystemDll(const char16_t* name)
    : name_(Utf16ToUtf8(name)), module_(LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {}

FARPROC SystemDll::Resolve(const char* function) const {
  if (module_ == nullptr) {
    throw BindingError("The library " + name_ + " could not be loaded, so the function " +
                             function + " is not available.");
  }
  FARPROC address = GetProcAddress(module_, function);
  if (address == nullptr) {
    throw BindingError(std::string("The function ") + function +
                             " could not be found in " + name_ + ".");
  }
  return address;
}

}  // namespace VexoLib::platform::win32
