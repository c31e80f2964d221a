// ClaimHidInterface. The claims of this process on one node share one locked descriptor: a
// lock of a second descriptor would find the first in its way.
#include <fcntl.h>

#include <map>
#include <memory>
#include <mutex>

#include "../common/OwnClaims.h"
#include "ClaimLock.h"
#include "NodeOpen.h"

namespace VexoLib::platform {

namespace {

using linux_backend::UniqueFd;

struct HeldLocks {
  std::mutex mutex;
  std::map<std::string, std::weak_ptr<const UniqueFd>> byPath;
};

HeldLocks& Locks() {
  // Never destroyed: a claim may end while the process exits.
  static auto* locks = new HeldLocks;
  return *locks;
}

}  // namespace

struct HidClaim::Impl {
  Impl(std::string claimed, std::shared_ptr<const UniqueFd> held)
      : path(std::move(claimed)), lock(std::move(held)) {}
  ~Impl() {
    {
      auto& locks = Locks();
      std::lock_guard guard(locks.mutex);
      // The last claim on the node closes the descriptor, and so lets the node go.
      lock.reset();
      auto it = locks.byPath.find(path);
      if (it != locks.byPath.end() && it->second.expired()) locks.byPath.erase(it);
    }
    // Only now: until the node has gone, this process's own opens must not test for a claim.
    own_claims::Remove(path);
  }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  const std::string path;
  std::shared_ptr<const UniqueFd> lock;
};

HidClaim::HidClaim(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
HidClaim::~HidClaim() = default;

HidClaimed ClaimHidInterface(const std::string& path) {
  auto& locks = Locks();
  std::lock_guard guard(locks.mutex);
  // First, so that no open of this process finds its own lock in the way.
  own_claims::Add(path);
  std::shared_ptr<const UniqueFd> lock;
  if (auto it = locks.byPath.find(path); it != locks.byPath.end()) lock = it->second.lock();
  if (!lock) {
    // For writing: a descriptor open for reading would have every input report queued for it.
    auto node = linux_backend::OpenNode(path, O_WRONLY);
    HidOpenError error = node.error;
    if (error == HidOpenError::None) error = linux_backend::LockForClaim(node.fd.Get());
    if (error != HidOpenError::None) {
      own_claims::Remove(path);
      return {nullptr, error};
    }
    lock = std::make_shared<const UniqueFd>(std::move(node.fd));
    locks.byPath[path] = lock;
  }
  return {std::make_unique<HidClaim>(std::make_unique<HidClaim::Impl>(path, std::move(lock))),
          HidOpenError::None};
}

}  // namespace VexoLib::platform
