#include "IoThread.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <system_error>

#include "DeviceFile.h"

namespace VexoLib::platform::linux_backend {

IoThread::IoThread()
    : epoll_(::epoll_create1(EPOLL_CLOEXEC)), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (!epoll_.Valid() || !wake_.Valid()) return;
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.u64 = kWakeId;
  if (::epoll_ctl(epoll_.Get(), EPOLL_CTL_ADD, wake_.Get(), &ev) != 0) return;
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    // Not running: opens then fail with "not enough memory".
  }
}

IoThread::~IoThread() {
  stopping_ = true;
  Wake();
  if (thread_.joinable()) thread_.join();
}

IoThread& IoThread::Process() {
  // Lives as long as the process, for the same reason as the handle table: transfers of
  // abandoned threads may still end while statics are destroyed at exit.
  static auto* io = new IoThread;
  return *io;
}

std::uint64_t IoThread::Register(std::weak_ptr<DeviceFile> file) {
  std::lock_guard lock(mutex_);
  const std::uint64_t id = nextId_++;
  files_.emplace(id, std::move(file));
  return id;
}

void IoThread::Unregister(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  files_.erase(id);
}

int IoThread::Watch(int op, int fd, std::uint64_t id, std::uint32_t events) {
  epoll_event ev{};
  ev.events = events;
  ev.data.u64 = id;
  return ::epoll_ctl(epoll_.Get(), op, fd, &ev);
}

void IoThread::QueueWrites(const std::shared_ptr<DeviceFile>& file) {
  {
    std::lock_guard lock(mutex_);
    writeReady_.push_back(file);
  }
  Wake();
}

void IoThread::Wake() {
  if (!wake_.Valid()) return;
  const std::uint64_t one = 1;
  // A full counter already means "wake up"; nothing is lost when this write fails.
  [[maybe_unused]] const auto n = ::write(wake_.Get(), &one, sizeof one);
}

std::shared_ptr<DeviceFile> IoThread::Lookup(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  auto it = files_.find(id);
  return it == files_.end() ? nullptr : it->second.lock();
}

void IoThread::Run() {
  // A write to a node whose other end has gone must fail with EPIPE, not end the process.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

  std::array<epoll_event, 32> events{};
  while (!stopping_) {
    const int n = ::epoll_wait(epoll_.Get(), events.data(), static_cast<int>(events.size()), -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (int i = 0; i < n; ++i) {
      const auto& ev = events[static_cast<std::size_t>(i)];
      if (ev.data.u64 == kWakeId) {
        std::uint64_t count = 0;
        [[maybe_unused]] const auto r = ::read(wake_.Get(), &count, sizeof count);
        std::vector<std::weak_ptr<DeviceFile>> ready;
        {
          std::lock_guard lock(mutex_);
          ready.swap(writeReady_);
        }
        for (auto& weak : ready) {
          if (auto file = weak.lock()) file->PumpWrites();
        }
      } else if (auto file = Lookup(ev.data.u64)) {
        file->OnReady(ev.events);
      }
    }
    // A SIGPIPE raised by a failed write stays pending on this thread; drop it.
    sigset_t pending;
    if (sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
      const timespec zero{};
      sigtimedwait(&pipe, nullptr, &zero);
    }
  }
}

}  // namespace VexoLib::platform::linux_backend
