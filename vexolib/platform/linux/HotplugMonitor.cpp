/*
 * Turns inotify events on one directory into arrival and removal callbacks for names that start
 * with "hidraw". Start opens the descriptors, sets the watch, then builds the object and its
 * thread; Run waits on inotify and an eventfd together and passes each event to Handle. Handle
 * keeps the last known access of each node, so that a permission change counts as an arrival only
 * when it opens up a closed node. The destructor signals the eventfd and joins the thread, so it
 * must not run inside the callback.
 */
#include "HotplugMonitor.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "../Platform.h"

namespace VexoLib::platform::linux_backend {

namespace {

constexpr std::uint32_t kWatchMask =
    IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM | IN_ATTRIB;

bool IsHidrawName(const std::string& name) { return name.rfind("hidraw", 0) == 0; }

}  // namespace

std::unique_ptr<HotplugMonitor> HotplugMonitor::Start(std::filesystem::path devDir,
                                                      Callback callback) {
  UniqueFd inotify = AboveStandardStreams(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  UniqueFd stop = AboveStandardStreams(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  if (!inotify.Valid() || !stop.Valid()) return nullptr;
  // The watch comes before the constructor's scan: a node created between the two still has its
  // event queued, where the other order would miss it.
  if (::inotify_add_watch(inotify.Get(), devDir.c_str(), kWatchMask) < 0) return nullptr;
  std::unique_ptr<HotplugMonitor> monitor(
      new HotplugMonitor(std::move(devDir), std::move(callback), std::move(inotify), std::move(stop)));
  try {
    // The thread holds a bare pointer, which stays good because the destructor joins before any
    // member goes.
    monitor->thread_ = StartThread([m = monitor.get()] { m->Run(); });
  } catch (const std::system_error&) {
    return nullptr;
  }
  return monitor;
}

HotplugMonitor::HotplugMonitor(std::filesystem::path devDir, Callback callback, UniqueFd inotify,
                               UniqueFd stop)
    : dir_(std::move(devDir)), callback_(std::move(callback)), inotify_(std::move(inotify)),
      stop_(std::move(stop)) {
  // Nodes already there: one that becomes accessible later is reported as an arrival.
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (IsHidrawName(name)) accessible_[name] = Accessible(name);
  }
}

HotplugMonitor::~HotplugMonitor() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto n = ::write(stop_.Get(), &one, sizeof one);
  if (thread_.joinable()) thread_.join();
}

bool HotplugMonitor::Accessible(const std::string& name) const {
  return ::faccessat(AT_FDCWD, (dir_ / name).c_str(), R_OK | W_OK, AT_EACCESS) == 0;
}

void HotplugMonitor::Handle(std::uint32_t mask, const std::string& name) {
  // An overflow event carries no name, so it has to be handled before the name test.
  if ((mask & IN_Q_OVERFLOW) != 0) {
    callback_(HidChange::Arrival);  // events were lost: let the host look again
    return;
  }
  if (!IsHidrawName(name)) return;
  if ((mask & (IN_CREATE | IN_MOVED_TO)) != 0) {
    accessible_[name] = Accessible(name);
    callback_(HidChange::Arrival);
  } else if ((mask & (IN_DELETE | IN_MOVED_FROM)) != 0) {
    accessible_.erase(name);
    callback_(HidChange::Removal);
  } else if ((mask & IN_ATTRIB) != 0) {
    const bool now = Accessible(name);
    // An unknown name starts as false. A node created closed and then opened to the user gives two
    // arrivals, one at creation and one here; a further attribute change with access kept gives
    // none.
    bool& before = accessible_[name];
    if (now && !before) callback_(HidChange::Arrival);
    before = now;
  }
}

void HotplugMonitor::Run() {
  alignas(inotify_event) std::array<char, 4096> buffer{};
  for (;;) {
    std::array<pollfd, 2> fds{{{inotify_.Get(), POLLIN, 0}, {stop_.Get(), POLLIN, 0}}};
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Stop is looked at first, so events still queued are dropped.
    if (fds[1].revents != 0) return;
    const ssize_t got = ::read(inotify_.Get(), buffer.data(), buffer.size());
    if (got <= 0) continue;
    const auto size = static_cast<std::size_t>(got);
    for (std::size_t at = 0; at + sizeof(inotify_event) <= size;) {
      inotify_event header{};
      std::memcpy(&header, buffer.data() + at, sizeof header);
      const std::size_t nameAt = at + sizeof(inotify_event);
      if (header.len > size - nameAt) break;
      const char* name = buffer.data() + nameAt;
      // The kernel pads names with NULs, and len counts the padding: "hidraw3" with len 16 yields
      // seven characters, and the next header starts 16 bytes after nameAt.
      Handle(header.mask, std::string(name, ::strnlen(name, header.len)));
      at = nameAt + header.len;
    }
  }
}

}  // namespace VexoLib::platform::linux_backend
