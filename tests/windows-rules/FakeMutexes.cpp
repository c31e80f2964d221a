// The fake's named mutexes, with their owning threads, as kernel32 keeps them: the claim of a
// bridge (BridgeClaim.cpp) rests on them.
#include "FakeMutexes.h"

#include <utility>

namespace VexoLib::testing::fake {

using State = FakeWindows::State;

namespace {
using namespace w;
// Includes the SYNCHRONIZE bit, so a handle from CreateMutexW passes the access check in
// WaitForMutex.
constexpr DWORD kMutexAllAccess = 0x001F0001;
}  // namespace

using namespace w;

// Answers at once from the recorded state and never sleeps, whatever the timeout: the caller holds
// the state's lock, which ReleaseMutex needs too.
DWORD WaitForMutex(State& s, const State::MutexHandle& h, DWORD milliseconds) {
  if ((h.access & SYNCHRONIZE) == 0) return Fail(WAIT_FAILED, ERROR_ACCESS_DENIED);
  State::Mutex& m = s.mutexes.at(h.name);
  const auto me = std::this_thread::get_id();
  if (!m.owner && !m.ownedElsewhere) {
    m.owner = me;
    m.recursion = 1;
    // Reading the flag clears it, so one waiter alone is told of the abandonment; it owns the
    // mutex either way.
    const bool abandoned = std::exchange(m.abandoned, false);
    return abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
  }
  if (m.owner == me) {
    ++m.recursion;
    return WAIT_OBJECT_0;
  }
  if (milliseconds == INFINITE) {
    s.violations.emplace_back("a wait for ever for a mutex someone else holds");
    return WAIT_FAILED;
  }
  return WAIT_TIMEOUT;
}

HANDLE VEXO_WINAPI CreateMutexW(void* /*attributes*/, BOOL initialOwner, const WCHAR* name) {
  State& s = Current();
  const std::lock_guard lock(s.mutex);
  if (name == nullptr) {
    s.violations.emplace_back("an unnamed mutex");
    return Fail(HANDLE{nullptr}, ERROR_INVALID_PARAMETER);
  }
  // Must come before the lookup below, because operator[] creates a missing entry.
  const bool existed = s.mutexes.count(name) != 0;
  State::Mutex& m = s.mutexes[name];
  if (m.denied) return Fail(HANDLE{nullptr}, ERROR_ACCESS_DENIED);
  ++m.handles;
  // As in Windows, initialOwner counts only for a new mutex; for an existing one the caller has to
  // wait.
  if (!existed && initialOwner != FALSE) {
    m.owner = std::this_thread::get_id();
    m.recursion = 1;
  }
  return Fail(s.Add(State::MutexHandle{name, kMutexAllAccess}),
              existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
}

HANDLE VEXO_WINAPI OpenMutexW(DWORD access, BOOL /*inherit*/, const WCHAR* name) {
  State& s = Current();
  const std::lock_guard lock(s.mutex);
  auto it = name == nullptr ? s.mutexes.end() : s.mutexes.find(name);
  if (it == s.mutexes.end()) return Fail(HANDLE{nullptr}, ERROR_FILE_NOT_FOUND);
  if (it->second.denied) return Fail(HANDLE{nullptr}, ERROR_ACCESS_DENIED);
  ++it->second.handles;
  // Keeps the access as asked for; without SYNCHRONIZE a later wait fails.
  return Fail(s.Add(State::MutexHandle{name, access}), ERROR_SUCCESS);
}

BOOL VEXO_WINAPI ReleaseMutex(HANDLE handle) {
  State& s = Current();
  const std::lock_guard lock(s.mutex);
  const auto* h = s.Find<State::MutexHandle>(handle);
  if (h == nullptr) return Fail(FALSE, ERROR_INVALID_HANDLE);
  State::Mutex& m = s.mutexes.at(h->name);
  // Ownership belongs to the thread, not the handle. An empty owner equals no thread id, so
  // releasing a free mutex fails here too.
  if (m.owner != std::this_thread::get_id()) return Fail(FALSE, ERROR_NOT_OWNER);
  // After two successful waits the first release leaves recursion at 1 and the owner in place; the
  // second frees the mutex.
  if (--m.recursion == 0) m.owner.reset();
  return TRUE;
}

}  // namespace VexoLib::testing::fake
