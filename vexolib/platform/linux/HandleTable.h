// The objects behind the handles the backend hands out: every handle is looked up here, so a
// stale or foreign handle value fails with ERROR_INVALID_HANDLE instead of being dereferenced.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "../Platform.h"

namespace VexoLib::platform::linux_backend {

class KernelObject {
 public:
  virtual ~KernelObject() = default;
};

class HandleTable {
 public:
  HANDLE Add(std::shared_ptr<KernelObject> object);
  std::shared_ptr<KernelObject> Remove(HANDLE handle);

  template <class T>
  std::shared_ptr<T> Find(HANDLE handle) const {
    return std::dynamic_pointer_cast<T>(FindObject(handle));
  }

 private:
  std::shared_ptr<KernelObject> FindObject(HANDLE handle) const;

  mutable std::mutex mutex_;
  std::unordered_map<std::uintptr_t, std::shared_ptr<KernelObject>> objects_;
  std::uintptr_t next_ = 0x1000;  // never reused, never null, never InvalidHandle()
};

// The process's one table.
HandleTable& Handles();

}  // namespace VexoLib::platform::linux_backend
