// One exchange = a 65-byte request written and its answer read, the way the library makes it:
// a write handle and a read handle, each transfer with a time-out. "backend" goes through the
// backend's OpenHid and HidDevice; "plain" makes the same exchange with the fewest plain system
// calls: write(), then read() at once, and poll() only when nothing is there yet.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <thread>

#include "Measures.h"
#include "Platform.h"
#include "Samples.h"
#include "linux/HidrawDevice.h"
#include "linux/UniqueFd.h"

namespace vexo_bench {

namespace {

using namespace VexoLib::platform;
using VexoLib::platform::linux_backend::UniqueFd;

constexpr std::uint32_t kTimeoutMs = 10000;

HidReport Request() {
  HidReport r{};
  r[1] = 0xCC;  // the target-information request
  std::fill(r.begin() + 2, r.end(), std::uint8_t{0xFF});
  return r;
}

struct Handles {
  std::unique_ptr<HidDevice> write;
  std::unique_ptr<HidDevice> read;
};

bool BackendExchanges(const Handles& handles, Samples& into, int count) {
  const HidReport request = Request();
  HidReport answer{};
  for (int i = 0; i < count; ++i) {
    const auto start = Clock::now();
    if (handles.write->Write(request, kTimeoutMs) != TransferResult::Done) return false;
    if (handles.read->Read(answer, kTimeoutMs) != TransferResult::Done) return false;
    into.Add(Clock::now() - start);
  }
  return true;
}

bool PlainExchanges(int write, int read, Samples& into, int count) {
  const HidReport request = Request();
  std::array<std::uint8_t, 64> answer{};
  for (int i = 0; i < count; ++i) {
    const auto start = Clock::now();
    if (::write(write, request.data(), request.size()) != static_cast<ssize_t>(request.size())) {
      return false;
    }
    ssize_t got = ::read(read, answer.data(), answer.size());
    if (got < 0 && errno == EAGAIN) {
      pollfd p{read, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(kTimeoutMs)) == 1) got = ::read(read, answer.data(), answer.size());
    }
    if (got <= 0) return false;
    into.Add(Clock::now() - start);
  }
  return true;
}

// A device on the other end of a socket pair that answers every report with its message.
class AnsweringPair {
 public:
  AnsweringPair() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) return;
    host_ = UniqueFd(fds[0]);
    device_ = UniqueFd(fds[1]);
    thread_ = std::thread([this] {
      std::array<std::uint8_t, 65> in{};
      while (::recv(device_.Get(), in.data(), in.size(), 0) == 65) {
        if (::send(device_.Get(), in.data() + 1, 64, MSG_NOSIGNAL) != 64) return;
      }
    });
  }
  ~AnsweringPair() {
    ::shutdown(device_.Get(), SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
  }
  AnsweringPair(const AnsweringPair&) = delete;
  AnsweringPair& operator=(const AnsweringPair&) = delete;

  // A descriptor of the host end of its own, non-blocking, as the backend opens nodes.
  [[nodiscard]] UniqueFd HostDescriptor() const {
    UniqueFd fd(::fcntl(host_.Get(), F_DUPFD_CLOEXEC, 0));
    ::fcntl(fd.Get(), F_SETFL, O_NONBLOCK);
    return fd;
  }

 private:
  UniqueFd host_;
  UniqueFd device_;
  std::thread thread_;
};

}  // namespace

bool RoundTripsOnSocketPair(const Settings& settings) {
  const AnsweringPair pair;
  const Handles handles{linux_backend::MakeHidDevice(pair.HostDescriptor()),
                        linux_backend::MakeHidDevice(pair.HostDescriptor())};
  const UniqueFd write = pair.HostDescriptor();
  const UniqueFd read = pair.HostDescriptor();
  Samples backend;
  Samples plain;
  const bool ran = Interleave(
      settings.rounds, settings.perBatch,
      [&](Samples& into, int count) { return BackendExchanges(handles, into, count); }, backend,
      [&](Samples& into, int count) { return PlainExchanges(write.Get(), read.Get(), into, count); },
      plain);
  if (!ran) return false;
  Report("round trip, socket pair", backend, plain);
  return true;
}

// Every batch opens its own handles: a node queues each answer for every descriptor open for
// reading, so a reader left open beside the other batch would find stale answers.
bool RoundTripsOnNode(const std::string& node, const Settings& settings) {
  Samples backend;
  Samples plain;
  const auto backendBatch = [&](Samples& into, int count) {
    auto write = OpenHid(node, HidAccess::Write, HidUse::Transfers);
    auto read = OpenHid(node, HidAccess::Read, HidUse::Transfers);
    if (!write.device || !read.device) return false;
    return BackendExchanges(Handles{std::move(write.device), std::move(read.device)}, into, count);
  };
  const auto plainBatch = [&](Samples& into, int count) {
    const UniqueFd write(::open(node.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    const UniqueFd read(::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!write.Valid() || !read.Valid()) return false;
    return PlainExchanges(write.Get(), read.Get(), into, count);
  };
  if (!Interleave(settings.rounds, settings.perBatch, backendBatch, backend, plainBatch, plain)) {
    std::fprintf(stderr, "round trips on %s failed\n", node.c_str());
    return false;
  }
  Report("round trip, " + node, backend, plain);

  // As the library makes an exchange: its own read handle, then its write handle, opened for it
  // and closed after it.
  Samples backendOpening;
  Samples plainOpening;
  const auto backendOpens = [&](Samples& into, int count) {
    for (int i = 0; i < count; ++i) {
      Samples one;
      const auto start = Clock::now();
      auto read = OpenHid(node, HidAccess::Read, HidUse::Transfers);
      auto write = OpenHid(node, HidAccess::Write, HidUse::Transfers);
      if (!write.device || !read.device) return false;
      if (!BackendExchanges(Handles{std::move(write.device), std::move(read.device)}, one, 1)) {
        return false;
      }
      into.Add(Clock::now() - start);
    }
    return true;
  };
  const auto plainOpens = [&](Samples& into, int count) {
    for (int i = 0; i < count; ++i) {
      Samples one;
      const auto start = Clock::now();
      const UniqueFd read(::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
      const UniqueFd write(::open(node.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
      if (!write.Valid() || !read.Valid()) return false;
      if (!PlainExchanges(write.Get(), read.Get(), one, 1)) return false;
      into.Add(Clock::now() - start);
    }
    return true;
  };
  if (!Interleave(settings.rounds, settings.perBatch, backendOpens, backendOpening, plainOpens,
                  plainOpening)) {
    return false;
  }
  Report("  with its own opens and closes", backendOpening, plainOpening);
  return true;
}

}  // namespace vexo_bench
