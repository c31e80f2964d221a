/*
 * Receives syslog datagrams on a Unix socket and writes the text of each on a thread of its own.
 * The constructor starts that thread only once the socket, the stop event and the output are
 * ready; the destructor signals the event, joins the thread and then closes what it used.
 */
#include "SyslogCatcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace vexo_node {

std::string SyslogText(const std::string& datagram) {
  // "<15>Dec 20 04:14:51 TILO_ZE_update: UPDATE STARTED" or, with a pid, "tag[123]: text".
  std::string text = datagram;
  if (!text.empty() && text.front() == '<') {
    const auto end = text.find('>');
    if (end != std::string::npos) text.erase(0, end + 1);
  }
  // The colons in a time such as 04:14:51 are followed by digits, so the first match is the one
  // after the tag.
  const auto colon = text.find(": ");
  if (colon != std::string::npos) text.erase(0, colon + 2);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\0')) text.pop_back();
  return text;
}

SyslogCatcher::SyslogCatcher(const std::string& socketPath, const std::string& logPath) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path must fit together with its closing NUL.
  if (socketPath.size() >= sizeof(address.sun_path)) return;
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  socket_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  stop_ = ::eventfd(0, EFD_CLOEXEC);
  ::unlink(socketPath.c_str());
  if (socket_ < 0 || stop_ < 0 ||
      ::bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return;
  }
  if (logPath == "-") {
    out_ = stderr;
  } else {
    out_ = std::fopen(logPath.c_str(), "w");
    ownsOut_ = out_ != nullptr;
  }
  if (out_ == nullptr) return;
  thread_ = std::thread([this] { Run(); });
}

SyslogCatcher::~SyslogCatcher() {
  // The write makes stop_ readable and so ends the poll in Run. The join comes before the closes
  // because Run still uses the descriptors and out_.
  if (thread_.joinable()) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto n = ::write(stop_, &one, sizeof one);
    thread_.join();
  }
  if (ownsOut_) std::fclose(out_);
  if (socket_ >= 0) ::close(socket_);
  if (stop_ >= 0) ::close(stop_);
}

void SyslogCatcher::Run() {
  std::array<char, 8192> buffer{};
  for (;;) {
    std::array<pollfd, 2> fds{{{socket_, POLLIN, 0}, {stop_, POLLIN, 0}}};
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // On stop, what was sent before is still written out.
    const bool stopping = fds[1].revents != 0;
    // Empties the socket until recv would block; an empty datagram gives 0 and does not end the
    // loop.
    for (;;) {
      const ssize_t n = ::recv(socket_, buffer.data(), buffer.size(), MSG_DONTWAIT);
      if (n < 0) break;
      const std::string text = SyslogText(std::string(buffer.data(), static_cast<std::size_t>(n)));
      std::fprintf(out_, "%s\n", text.c_str());
    }
    std::fflush(out_);
    if (stopping) return;
  }
}

}  // namespace vexo_node
