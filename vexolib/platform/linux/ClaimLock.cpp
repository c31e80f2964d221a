#include "ClaimLock.h"

#include <sys/file.h>

#include <cerrno>

namespace VexoLib::platform::linux_backend {

namespace {

// Another process's open holds its test lock for a few system calls only.
constexpr int kAttemptsPastTestLocks = 20;
constexpr std::uint32_t kPauseForTestLockMs = 1;

int Flock(int fd, int operation) {
  int result = 0;
  do {
    result = ::flock(fd, operation);
  } while (result != 0 && errno == EINTR);
  return result;
}

}  // namespace

bool HeldByAClaim(int fd) {
  if (Flock(fd, LOCK_SH | LOCK_NB) != 0) return errno == EWOULDBLOCK;
  Flock(fd, LOCK_UN);
  return false;
}

HidOpenError LockForClaim(int fd) {
  for (int attempt = 0;; ++attempt) {
    if (Flock(fd, LOCK_EX | LOCK_NB) == 0) return HidOpenError::None;
    if (errno != EWOULDBLOCK) return HidOpenError::Failed;
    // Held, by a claim or by another process's open testing for one: only the test lets a
    // shared lock through, and it goes again at once.
    if (HeldByAClaim(fd) || attempt == kAttemptsPastTestLocks) return HidOpenError::Busy;
    SleepMs(kPauseForTestLockMs);
  }
}

}  // namespace VexoLib::platform::linux_backend
