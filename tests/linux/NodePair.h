// A stand-in for a device node: one end of a SOCK_SEQPACKET socket pair becomes a file handle,
// the test plays the device on the other end. Like hidraw, it keeps the boundaries of each
// report, and it can be filled up so that writes block.
#pragma once

#include <poll.h>
#include <sys/socket.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "Platform.h"
#include "linux/OpenFiles.h"
#include "linux/UniqueFd.h"

namespace vexo_test {

using namespace VexoLib::platform;
using linux_backend::UniqueFd;

// Closes a handle of the backend.
struct Owned {
  HANDLE h = InvalidHandle();
  Owned() = default;
  explicit Owned(HANDLE handle) : h(handle) {}
  ~Owned() {
    if (h != InvalidHandle()) CloseHandle(h);
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  HANDLE Release() {
    HANDLE out = h;
    h = InvalidHandle();
    return out;
  }
};

class NodePair {
 public:
  NodePair() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) == 0) {
      host_ = UniqueFd(fds[0]);
      device_ = UniqueFd(fds[1]);
    }
  }

  // Fills the way from host to device until a further write would block.
  void FillTowardsDevice() {
    const std::vector<std::uint8_t> report(65, 0x11);
    while (::send(host_.Get(), report.data(), report.size(), MSG_DONTWAIT) > 0) {
    }
  }

  // The host end as a file handle; the pair no longer holds it afterwards.
  HANDLE Adopt(DWORD access, DWORD flags) {
    return linux_backend::AddFileHandle(std::move(host_), access, flags);
  }

  // One report the host wrote, waiting up to `ms`.
  std::optional<std::vector<std::uint8_t>> Receive(int ms = 5000) const {
    pollfd p{device_.Get(), POLLIN, 0};
    if (::poll(&p, 1, ms) != 1) return std::nullopt;
    std::vector<std::uint8_t> report(256);
    const ssize_t n = ::recv(device_.Get(), report.data(), report.size(), 0);
    if (n < 0) return std::nullopt;
    report.resize(static_cast<std::size_t>(n));
    return report;
  }

  // Receives everything queued towards the device.
  void Drain() const {
    while (Receive(0)) {
    }
  }

  void Send(const std::vector<std::uint8_t>& report) const {
    ASSERT_EQ(::send(device_.Get(), report.data(), report.size(), 0),
              static_cast<ssize_t>(report.size()));
  }

  void Unplug() { device_.Reset(); }

 private:
  UniqueFd host_;
  UniqueFd device_;
};

// An input report as the device sends it: 64 bytes, no report ID.
inline std::vector<std::uint8_t> InputReport(std::uint8_t first) {
  std::vector<std::uint8_t> report(64);
  for (std::size_t i = 0; i < report.size(); ++i) {
    report[i] = static_cast<std::uint8_t>(first + i);
  }
  return report;
}

}  // namespace vexo_test
