#include "BridgeClaim.h"

#include <cstdint>
#include <mutex>
#include <utility>

#include "../common/OwnClaims.h"

namespace VexoLib::platform::win32 {

namespace {

// This process's claims and claim tests one at a time: a test takes the mutex for a moment,
// which must not make a claim of this process on another thread fail.
std::mutex& ClaimsOfThisProcess() {
  static std::mutex mutex;
  return mutex;
}

// FNV-1a over the path's bytes, ASCII letters lower-cased: device paths are ASCII, and
// Windows compares them without regard to case.
std::uint64_t CaselessHash(const std::string& text) {
  constexpr std::uint64_t kOffsetBasis = 0xCBF29CE484222325U;
  constexpr std::uint64_t kPrime = 0x100000001B3U;
  std::uint64_t hash = kOffsetBasis;
  for (const char c : text) {
    std::uint64_t byte = static_cast<unsigned char>(c);
    if (byte >= 'A' && byte <= 'Z') byte += 'a' - 'A';
    hash ^= byte;
    hash *= kPrime;
  }
  return hash;
}

}  // namespace

std::u16string ClaimName(const std::string& path) {
  std::u16string name = u"Global\\VexoLib.bridge.";
  const std::uint64_t hash = CaselessHash(path);
  for (int shift = 60; shift >= 0; shift -= 4) {
    name.push_back(u"0123456789abcdef"[(hash >> shift) & 0xFU]);
  }
  return name;
}

BridgeClaim::BridgeClaim(const Kernel32Calls& k, UniqueHandle mutex, std::string path)
    : k_(k), mutex_(std::move(mutex)), path_(std::move(path)) {}

BridgeClaim::~BridgeClaim() {
  const std::lock_guard lock(ClaimsOfThisProcess());
  if (mutex_.Valid()) {
    k_.ReleaseMutex(mutex_.Get());
    mutex_.Reset();
  }
  own_claims::Remove(path_);
}

BridgeClaimed ClaimBridge(const Kernel32Calls& k, const std::string& path) {
  const std::lock_guard lock(ClaimsOfThisProcess());
  if (own_claims::Holds(path)) {
    own_claims::Add(path);
    return {std::make_unique<BridgeClaim>(k, UniqueHandle(), path), HidOpenError::None};
  }
  const std::u16string name = ClaimName(path);
  UniqueHandle mutex(k, k.CreateMutexW(nullptr, FALSE, name.c_str()));
  if (!mutex.Valid()) {
    // Another user's claim is there, and its mutex is closed to this one.
    return {nullptr, k.GetLastError() == ERROR_ACCESS_DENIED ? HidOpenError::Busy
                                                               : HidOpenError::Failed};
  }
  const DWORD wait = k.WaitForSingleObject(mutex.Get(), 0);
  // Abandoned: its holder ended without releasing it; it is ours now.
  if (wait != WAIT_OBJECT_0 && wait != WAIT_ABANDONED) {
    return {nullptr, wait == WAIT_TIMEOUT ? HidOpenError::Busy : HidOpenError::Failed};
  }
  own_claims::Add(path);
  return {std::make_unique<BridgeClaim>(k, std::move(mutex), path), HidOpenError::None};
}

bool AnotherProcessClaims(const Kernel32Calls& k, const std::string& path) {
  const std::lock_guard lock(ClaimsOfThisProcess());
  if (own_claims::Holds(path)) return false;
  const std::u16string name = ClaimName(path);
  const UniqueHandle mutex(k, k.OpenMutexW(SYNCHRONIZE, FALSE, name.c_str()));
  if (!mutex.Valid()) return k.GetLastError() == ERROR_ACCESS_DENIED;  // else: no claim
  const DWORD wait = k.WaitForSingleObject(mutex.Get(), 0);
  if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED) k.ReleaseMutex(mutex.Get());
  return wait == WAIT_TIMEOUT;
}

}  // namespace VexoLib::platform::win32
