// What the simulated platform keeps: interfaces, kernel objects behind handles, records of the
// library's output. Everything here is guarded by the scheduler's one lock.
#pragma once

#include <cstdint>
#include <deque>
#include <exception>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "../Platform.h"
#include "SimWorld.h"

namespace VexoLib::sim {

struct Interface {
  World::InterfaceId id = 0;
  InterfaceSpec spec;
  bool present = true;
};

// A transfer that has not ended yet.
struct PendingIo {
  platform::OVERLAPPED* overlapped = nullptr;  // null for a synchronous transfer
  std::uint8_t* readBuffer = nullptr;           // null for a write
  std::uint32_t length = 0;
  bool ended = false;  // for synchronous transfers, which have no event
  platform::DWORD status = 0;
  std::uint32_t transferred = 0;
};

struct EventObject {
  bool manualReset = true;
  bool signalled = false;
};

struct FileObject {
  std::shared_ptr<Interface> iface;
  bool canRead = false;
  bool canWrite = false;
  bool overlapped = false;
  std::deque<emulator::Report> input;  // reports queued for this handle alone
  std::list<std::shared_ptr<PendingIo>> pending;
};

struct DeviceInfoSet {
  std::vector<std::shared_ptr<Interface>> members;
};

using KernelObject = std::variant<EventObject, FileObject, DeviceInfoSet>;

struct World::State {
  explicit State(ClockMode mode, double scale) : clock(mode, scale) {}

  Scheduler clock;
  std::vector<std::shared_ptr<Interface>> interfaces;  // present ones, in enumeration order
  World::InterfaceId nextInterfaceId = 1;
  std::map<std::uintptr_t, KernelObject> objects;
  std::uintptr_t nextHandle = 0x1000;
  std::vector<std::string> debugOutput;
  std::function<void(const std::string&)> debugSink;
  std::vector<std::string> messageBoxes;
  std::set<std::string> unbound;
  std::vector<void*> notifyWindows;
  std::vector<std::pair<void*, std::uintptr_t>> outbox;  // notifications not yet posted
  int filesOpenedSoFar = 0;
  std::uint32_t starterHoldMs = 0;
  std::exception_ptr registrationError;

  platform::HANDLE Add(KernelObject object);
  template <class T>
  T* Find(platform::HANDLE h) {
    auto it = objects.find(reinterpret_cast<std::uintptr_t>(h));
    if (it == objects.end()) return nullptr;
    return std::get_if<T>(&it->second);
  }
  void Signal(platform::HANDLE event);
  // Ends a transfer: its result goes into its record and its event is signalled.
  void Complete(PendingIo& io, platform::DWORD status, std::uint32_t transferred);
  // Hands the answers of one write to every handle open for reading on the interface.
  void Deliver(const std::shared_ptr<Interface>& iface, const emulator::Report& report);
  void TakeOffBus(const std::shared_ptr<Interface>& iface);
  void Notify(std::uintptr_t event);
  // Posts the notifications gathered under the lock; briefly releases it to do so.
  void PostOutbox(std::unique_lock<std::mutex>& lock);
  template <class T>
  int Count() const {
    int n = 0;
    for (const auto& [handle, object] : objects) n += std::holds_alternative<T>(object) ? 1 : 0;
    return n;
  }
};

// Converts to the handle the platform calls get.
inline platform::HANDLE ToHandle(std::uintptr_t value) {
  return reinterpret_cast<platform::HANDLE>(value);
}

}  // namespace VexoLib::sim
