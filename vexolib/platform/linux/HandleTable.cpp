#include "HandleTable.h"

namespace VexoLib::platform::linux_backend {

HANDLE HandleTable::Add(std::shared_ptr<KernelObject> object) {
  std::lock_guard lock(mutex_);
  const std::uintptr_t value = next_;
  next_ += 4;
  objects_.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> HandleTable::Remove(HANDLE handle) {
  std::lock_guard lock(mutex_);
  auto it = objects_.find(reinterpret_cast<std::uintptr_t>(handle));
  if (it == objects_.end()) return nullptr;
  auto object = std::move(it->second);
  objects_.erase(it);
  return object;
}

std::shared_ptr<KernelObject> HandleTable::FindObject(HANDLE handle) const {
  std::lock_guard lock(mutex_);
  auto it = objects_.find(reinterpret_cast<std::uintptr_t>(handle));
  return it == objects_.end() ? nullptr : it->second;
}

HandleTable& Handles() {
  // Lives as long as the process: a thread that the host abandoned may still wait on an event
  // or finish a transfer while static objects are destroyed at exit.
  static auto* table = new HandleTable;
  return *table;
}

}  // namespace VexoLib::platform::linux_backend
