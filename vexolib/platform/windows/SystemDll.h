// A system DLL that the library binds by name at run time, and the functions bound from it.
#pragma once

#include <string>

#include "../Platform.h"
#include "Win32Api.h"

namespace VexoLib::platform::win32 {

class SystemDll {
 public:
  // Loads `name` from the system directory only, never from the current or the program's
  // directory, where a planted DLL of the same name would otherwise be picked up.
  explicit SystemDll(const char16_t* name);
  // The module stays loaded for the life of the process: the bindings are kept in statics,
  // and unloading it from a static destructor would run inside the loader lock.
  ~SystemDll() = default;
  SystemDll(const SystemDll&) = delete;
  SystemDll& operator=(const SystemDll&) = delete;

  [[nodiscard]] bool Loaded() const { return module_ != nullptr; }

  // The export `function`, as a pointer of type Fn. Throws BindingError, naming the
  // function and the DLL, when the DLL could not be loaded or does not export it.
  template <typename Fn>
  Fn Bind(const char* function) const {
    return reinterpret_cast<Fn>(Resolve(function));
  }

 private:
  [[nodiscard]] FARPROC Resolve(const char* function) const;

  std::string name_;
  HMODULE module_;
};

}  // namespace VexoLib::platform::win32
