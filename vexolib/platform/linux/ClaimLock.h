// A claim is an advisory lock (flock) on the node, honoured by every process that uses this
// library: the claim holds the node exclusively, and an ordinary open tests for it with a
// shared lock that it lets go at once. flock works on device nodes and on FUSE files alike
// (the kernel keeps the lock when the file system does not), and belongs to the open file, so
// the claim lasts exactly as long as its descriptor.
#pragma once

#include "../Platform.h"

namespace VexoLib::platform::linux_backend {

// True when another open file of the node holds it exclusively, that is, a claim.
bool HeldByAClaim(int fd);

// Takes the exclusive lock without waiting for a claim: None, Busy, or Failed when the file
// cannot be locked at all.
HidOpenError LockForClaim(int fd);

}  // namespace VexoLib::platform::linux_backend
