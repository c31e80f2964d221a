// Who holds a node's claim: the claim is an exclusive flock, and the kernel lists every flock
// with its holder's process ID and the file's device and inode in /proc/locks.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace VexoLib::platform::linux_backend {

// The process ID of an exclusive flock in `locks` (the text of /proc/locks) on the file with
// device `major`:`minor` and `inode`, other than `self`'s; nothing when there is none, or only
// one whose holder lives outside this process's view (process ID 0).
std::optional<pid_t> ExclusiveFlockHolder(std::string_view locks, unsigned major, unsigned minor,
                                          unsigned long inode, pid_t self);

// "NAME, process PID" for the holder of the claim of `path`, NAME as the system knows the
// program; empty when nobody else holds it or the system cannot tell.
std::string DescribeClaimHolder(const std::string& path);

}  // namespace VexoLib::platform::linux_backend
