#include "HidrawDevice.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <ctime>

#include "../common/LockedTransferGate.h"

namespace VexoLib::platform {

namespace {

using Clock = std::chrono::steady_clock;  // CLOCK_MONOTONIC, as NowMs

class Deadline {
 public:
  explicit Deadline(std::uint32_t timeoutMs)
      : forever_(timeoutMs == kForever), end_(Clock::now() + std::chrono::milliseconds(timeoutMs)) {}

  // What poll() takes: -1 for ever, 0 once the deadline has passed, otherwise the milliseconds
  // left, rounded up so that a wait never ends before its deadline.
  [[nodiscard]] int PollTimeout() const {
    if (forever_) return -1;
    const auto left = end_ - Clock::now();
    if (left <= Clock::duration::zero()) return 0;
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return static_cast<int>(std::min<decltype(ms)>(ms, INT_MAX));
  }

 private:
  bool forever_;
  Clock::time_point end_;
};

// How a descriptor takes a write whose reader has gone. Pipes and sockets (stand-ins for a
// node) raise SIGPIPE then, which would end the process; device nodes and FUSE files never do.
enum class WriteKind { Plain, Socket, Pipe };

// The type of an open file never changes, so the kernel's cached attributes tell it: a FUSE
// node would otherwise ask its daemon, a round trip that costs more than the open itself.
WriteKind KindOf(int fd) {
  struct statx st {};
  if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_TYPE, &st) != 0) {
    return WriteKind::Plain;
  }
  if (S_ISSOCK(st.stx_mode)) return WriteKind::Socket;
  if (S_ISFIFO(st.stx_mode)) return WriteKind::Pipe;
  return WriteKind::Plain;
}

// A pipe's SIGPIPE is held back on this thread for the write; raised, it is taken back, and the
// write fails with EPIPE.
ssize_t WriteToPipe(int fd, const void* data, std::size_t size) {
  sigset_t pipe;
  sigset_t previous;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, &previous);
  const ssize_t n = ::write(fd, data, size);
  const int error = errno;
  if (n < 0 && error == EPIPE) {
    const timespec zero{};
    sigtimedwait(&pipe, nullptr, &zero);
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  errno = error;
  return n;
}

enum class Wake {
  Ready,      // the descriptor is ready for what was asked
  Gone,       // hung up or in error: the device has gone
  Cancelled,  // Cancel
  TimedOut,   // the deadline has passed
  Refused,    // no wait can be made: poll() or the eventfd refused
};

// What one try of a transfer's system call gave.
enum class Attempt {
  Done,    // the report went out or came in
  NotYet,  // nothing to read, or no room to write: wait and try again
  Failed,  // the system turned it down
};

}  // namespace

struct HidDevice::Impl {
  explicit Impl(linux_backend::UniqueFd device)
      : fd(std::move(device)), writeKind(KindOf(fd.Get())) {}

  TransferResult Write(const HidReport& report, std::uint32_t timeoutMs);
  TransferResult Read(HidReport& report, std::uint32_t timeoutMs);
  void Cancel();

 private:
  Wake WaitFor(short events, const Deadline& deadline);
  template <class TryOnce>
  TransferResult RunTransfer(short events, std::uint32_t timeoutMs, TryOnce tryOnce);
  ssize_t WriteOnce(const HidReport& report) const;

  const linux_backend::UniqueFd fd;
  const WriteKind writeKind;
  LockedTransferGate gate;
  linux_backend::UniqueFd cancelFd;  // made under the gate's lock, then kept
};

Wake HidDevice::Impl::WaitFor(short events, const Deadline& deadline) {
  int cancel = -1;
  const bool open = gate.UnlessCancelled([&] {
    // Made for the first wait: a handle whose transfers never wait needs none.
    if (!cancelFd.Valid()) cancelFd = linux_backend::AboveStandardStreams(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    cancel = cancelFd.Get();
  });
  if (!open) return Wake::Cancelled;
  if (cancel < 0) return Wake::Refused;
  std::array<pollfd, 2> fds{{{fd.Get(), events, 0}, {cancel, POLLIN, 0}}};
  for (;;) {
    const int n = ::poll(fds.data(), fds.size(), deadline.PollTimeout());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Wake::Refused;
    if (n == 0) return Wake::TimedOut;
    if (fds[1].revents != 0) return Wake::Cancelled;
    if ((fds[0].revents & POLLNVAL) != 0) return Wake::Refused;
    if ((fds[0].revents & events) != 0) return Wake::Ready;
    return Wake::Gone;
  }
}

// A transfer that the system turns down before it has waited failed at once; one that ends
// without its report after waiting has ended. A wait that runs out of time is followed by one
// more look, so that a thread resumed after its deadline (a stopped process, a debugger) still
// takes a report that came meanwhile. Reads and writes differ only in their try.
template <class TryOnce>
TransferResult HidDevice::Impl::RunTransfer(short events, std::uint32_t timeoutMs, TryOnce tryOnce) {
  const LockedTransferGate::Transfer transfer(gate);
  if (!transfer.Started()) return TransferResult::FailedAtOnce;
  const Deadline deadline(timeoutMs);
  bool waited = false;
  bool gone = false;
  bool lastLook = false;
  for (;;) {
    const Attempt attempt = tryOnce();
    if (attempt == Attempt::Done) return TransferResult::Done;
    if (attempt == Attempt::Failed || gone) {
      return waited ? TransferResult::Ended : TransferResult::FailedAtOnce;
    }
    if (lastLook) return TransferResult::TimedOut;
    switch (WaitFor(events, deadline)) {
      case Wake::Ready: break;
      case Wake::Gone: gone = true; break;
      case Wake::Cancelled: return TransferResult::Ended;
      case Wake::TimedOut: lastLook = true; break;
      case Wake::Refused: return waited ? TransferResult::Ended : TransferResult::FailedAtOnce;
    }
    waited = true;
  }
}

TransferResult HidDevice::Impl::Read(HidReport& report, std::uint32_t timeoutMs) {
  // hidraw gives a report of a device without numbered reports without its ID byte.
  std::array<std::uint8_t, kHidReportSize - 1> data{};
  return RunTransfer(POLLIN, timeoutMs, [&] {
    for (;;) {
      const ssize_t n = ::read(fd.Get(), data.data(), data.size());
      if (n > 0) {
        report.fill(0);
        std::copy_n(data.begin(), static_cast<std::size_t>(n), report.begin() + 1);
        return Attempt::Done;
      }
      if (n < 0 && errno == EINTR) continue;
      // hidraw fails a read with EIO once its device has gone; a stand-in ends its stream.
      const bool nothingYet = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
      return nothingYet ? Attempt::NotYet : Attempt::Failed;
    }
  });
}

ssize_t HidDevice::Impl::WriteOnce(const HidReport& report) const {
  switch (writeKind) {
    case WriteKind::Socket: return ::send(fd.Get(), report.data(), report.size(), MSG_NOSIGNAL);
    case WriteKind::Pipe: return WriteToPipe(fd.Get(), report.data(), report.size());
    case WriteKind::Plain: break;
  }
  return ::write(fd.Get(), report.data(), report.size());
}

// The report goes out as it is, report ID first, as hidraw wants it. hidraw ignores O_NONBLOCK
// for writes: the kernel holds write() until the USB transfer has ended, and nothing (Cancel
// included) can end it sooner; the USB core's own time-out bounds it to a few seconds. A full
// stand-in says EAGAIN instead, and the write waits for room until its deadline.
TransferResult HidDevice::Impl::Write(const HidReport& report, std::uint32_t timeoutMs) {
  return RunTransfer(POLLOUT, timeoutMs, [&] {
    for (;;) {
      if (WriteOnce(report) >= 0) return Attempt::Done;
      if (errno == EINTR) continue;
      const bool noRoomYet = errno == EAGAIN || errno == EWOULDBLOCK;
      return noRoomYet ? Attempt::NotYet : Attempt::Failed;
    }
  });
}

void HidDevice::Impl::Cancel() {
  gate.Cancel([this] {
    // Wakes the wait under way, if there is one; never read back, so it would end any later
    // wait at once too (though none starts once cancelled). A transfer that has not made its
    // first wait yet finds the gate cancelled when it makes it.
    if (cancelFd.Valid()) {
      const std::uint64_t one = 1;
      [[maybe_unused]] const auto n = ::write(cancelFd.Get(), &one, sizeof one);
    }
  });
}

HidDevice::HidDevice(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
HidDevice::~HidDevice() = default;

TransferResult HidDevice::Write(const HidReport& report, std::uint32_t timeoutMs) {
  return impl_->Write(report, timeoutMs);
}

TransferResult HidDevice::Read(HidReport& report, std::uint32_t timeoutMs) {
  return impl_->Read(report, timeoutMs);
}

void HidDevice::Cancel() { impl_->Cancel(); }

namespace linux_backend {

std::unique_ptr<HidDevice> MakeHidDevice(UniqueFd fd) {
  return std::make_unique<HidDevice>(std::make_unique<HidDevice::Impl>(std::move(fd)));
}

}  // namespace linux_backend

}  // namespace VexoLib::platform
