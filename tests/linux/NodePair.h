// A stand-in for a device node: one end of a SOCK_SEQPACKET socket pair becomes a HidDevice,
// the test plays the device on the other end. Like hidraw, it keeps the boundaries of each
// report, and it can be filled up so that writes have to wait.
#pragma once

#include <poll.h>
#include <sys/socket.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "Platform.h"
#include "SeamPrinters.h"
#include "linux/HidrawDevice.h"
#include "linux/UniqueFd.h"

namespace vexo_test {

using namespace VexoLib::platform;
using linux_backend::UniqueFd;

class NodePair {
 public:
  NodePair() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) == 0) {
      host_ = UniqueFd(fds[0]);
      device_ = UniqueFd(fds[1]);
    }
  }

  // The host end as a HidDevice; the pair no longer holds it afterwards.
  std::unique_ptr<HidDevice> Host() { return linux_backend::MakeHidDevice(std::move(host_)); }

  // Fills the way from host to device until a further write would have to wait.
  void FillTowardsDevice() const {
    const std::vector<std::uint8_t> report(65, 0x11);
    while (::send(host_.Get(), report.data(), report.size(), MSG_DONTWAIT) > 0) {
    }
  }

  // One report the host wrote, waiting up to `ms`.
  [[nodiscard]] std::optional<std::vector<std::uint8_t>> Receive(int ms = 5000) const {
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
    ASSERT_EQ(::send(device_.Get(), report.data(), report.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(report.size()));
  }

  void Unplug() { device_.Reset(); }

 private:
  UniqueFd host_;
  UniqueFd device_;
};

// An input report as the device sends it: no report ID, `size` bytes counting up from `first`.
inline std::vector<std::uint8_t> InputReport(std::uint8_t first, std::size_t size = 64) {
  std::vector<std::uint8_t> report(size);
  for (std::size_t i = 0; i < report.size(); ++i) {
    report[i] = static_cast<std::uint8_t>(first + i);
  }
  return report;
}

// An output report as the library writes it: report ID 0, then the message.
inline HidReport Request(std::uint8_t code) {
  HidReport report{};
  report[1] = code;
  for (std::size_t i = 2; i < report.size(); ++i) report[i] = static_cast<std::uint8_t>(i);
  return report;
}

}  // namespace vexo_test
