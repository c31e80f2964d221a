// The fake system's state, shared by the files that implement its functions. Everything in it
// is guarded by `mutex`.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "FakeWindows.h"

namespace VexoLib::testing {

struct FakeWindows::State {
  struct Report {
    std::vector<std::uint8_t> bytes;
    Timing timing;
  };
  struct File {
    std::u16string path;  // lower case
    w::DWORD access;
    w::DWORD share;
    w::DWORD flags;
    std::deque<Report> reports;  // input reports that arrived since the open
  };
  struct Event {
    bool manual;
    bool set;
  };
  struct MutexHandle {
    std::u16string name;
    w::DWORD access;
  };
  struct Set {
    std::vector<FakeInterface> members;
    std::optional<FakeInterface> endless;  // lists this at every index past the members
    // The member at a device index.
    [[nodiscard]] const FakeInterface* At(w::DWORD index) const {
      if (index < members.size()) return &members[index];
      return endless ? &*endless : nullptr;
    }
    // The device index of the member with the interface at `index`, if any.
    [[nodiscard]] std::optional<w::DWORD> DeviceOfInterface(w::DWORD index) const {
      w::DWORD seen = 0;
      for (w::DWORD device = 0; device < members.size(); ++device) {
        if (members[device].interfaceGone) continue;
        if (seen++ == index) return device;
      }
      if (!endless) return std::nullopt;
      return static_cast<w::DWORD>(members.size()) + (index - seen);
    }
  };
  struct Window {};
  struct Registration {
    w::HWND window;
    std::vector<std::uint8_t> filter;  // the record as the system copied it
    w::DWORD flags;
  };
  using Object = std::variant<File, Event, MutexHandle, Set, Window, Registration>;

  struct Mutex {
    std::optional<std::thread::id> owner;  // a thread of this process
    bool ownedElsewhere = false;
    bool abandoned = false;
    bool denied = false;
    int recursion = 0;
    int handles = 0;  // of this process
    int handlesElsewhere = 0;
  };

  struct Transfer {
    w::HANDLE file;
    w::OVERLAPPED* overlapped;  // null: a synchronous write
    bool read;
    void* buffer;
    w::DWORD size;
    Timing timing;
    std::vector<std::uint8_t> report;  // what a read receives
    bool ended = false;
    w::DWORD error = 0;
    w::DWORD transferred = 0;
  };

  // How long a call that Windows would let block for ever blocks here before it gives up and
  // records a violation.
  static constexpr std::chrono::seconds kHangGuard{10};
  static constexpr w::ULONG_PTR kStatusPending = 0x103;

  // ---- handles ----
  w::HANDLE Add(Object object);
  template <typename T>
  T* Find(w::HANDLE handle) {
    auto it = objects.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == objects.end() ? nullptr : std::get_if<T>(&it->second);
  }
  bool Erase(w::HANDLE handle) {
    return objects.erase(reinterpret_cast<std::uintptr_t>(handle)) != 0;
  }
  template <typename T>
  int Count() const {
    int n = 0;
    for (const auto& [handle, object] : objects) n += std::holds_alternative<T>(object) ? 1 : 0;
    return n;
  }

  // ---- the machine ----
  const FakeInterface* FindPresent(const std::u16string& path) const;
  Timing WriteTiming(const std::u16string& path) const;

  // ---- transfers ----
  Transfer* PendingFor(w::HANDLE file, const w::OVERLAPPED* overlapped);
  Transfer* PendingOnEvent(w::HANDLE event);
  // Ends `t`: a success moves its data, an error leaves the buffer alone; then the record and
  // the event tell it, as the system does.
  void Complete(Transfer& t, w::DWORD error);
  // Waits on `changed` until `done`; false, with a violation, when the guard runs out.
  template <typename Pred>
  bool AwaitOrGiveUp(std::unique_lock<std::mutex>& lock, Pred done, const std::string& what) {
    if (changed.wait_for(lock, kHangGuard, done)) return true;
    violations.push_back(what);
    return false;
  }

  std::mutex mutex;
  std::condition_variable changed;

  std::map<std::uintptr_t, Object> objects;
  std::uintptr_t nextHandle = 0x1000;
  std::vector<FakeInterface> interfaces;
  std::optional<FakeInterface> endless;
  std::vector<File> filesElsewhere;  // other programs' handles
  std::map<std::u16string, Timing> writeTimings;  // by lower-case path
  std::map<std::u16string, std::vector<std::vector<std::uint8_t>>> written;
  std::map<std::u16string, Mutex> mutexes;
  std::list<Transfer> transfers;  // a list: pending ones are referred to while others come and go
  bool blockTimedWaits = false;
  bool holdWritesAtEntry = false;
  bool entryGateOpen = false;
  int writesAtEntry = 0;

  std::vector<CreateFileCall> createFileCalls;
  std::vector<ClassDevsCall> classDevsCalls;
  std::vector<MessageBoxCall> boxes;
  std::vector<w::DWORD> transferWaits;
  int cancelCalls = 0;
  std::vector<std::string> violations;
};

// The instance that the tables reach.
FakeWindows::State& Current();

// The calling thread's last error, as kernel32 keeps it.
w::DWORD& LastError();
// Sets the last error and returns `result`: the shape of every failing call.
template <typename T>
T Fail(T result, w::DWORD error) {
  LastError() = error;
  return result;
}

std::u16string Lower(std::u16string text);

}  // namespace VexoLib::testing
