// The one thread that completes the transfers of every open device node: it waits in epoll for
// descriptors with reads or blocked writes, and an eventfd wakes it for new writes and for
// shutdown.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "UniqueFd.h"

namespace VexoLib::platform::linux_backend {

class DeviceFile;

class IoThread {
 public:
  IoThread();
  ~IoThread();
  IoThread(const IoThread&) = delete;
  IoThread& operator=(const IoThread&) = delete;

  // The process's I/O thread, started at first use.
  static IoThread& Process();

  [[nodiscard]] bool Running() const { return thread_.joinable(); }

  std::uint64_t Register(std::weak_ptr<DeviceFile> file);
  void Unregister(std::uint64_t id);
  // epoll_ctl for a registered file; the result and errno of the call.
  int Watch(int op, int fd, std::uint64_t id, std::uint32_t events);
  // Has the I/O thread carry out the file's queued writes.
  void QueueWrites(const std::shared_ptr<DeviceFile>& file);

 private:
  static constexpr std::uint64_t kWakeId = 0;

  void Run();
  void Wake();
  std::shared_ptr<DeviceFile> Lookup(std::uint64_t id);

  UniqueFd epoll_;
  UniqueFd wake_;
  std::mutex mutex_;
  std::unordered_map<std::uint64_t, std::weak_ptr<DeviceFile>> files_;
  std::vector<std::weak_ptr<DeviceFile>> writeReady_;
  std::uint64_t nextId_ = 1;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace VexoLib::platform::linux_backend
