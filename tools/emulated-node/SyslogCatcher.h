// A /dev/log of the emulated device's own, so that the programming run's debugger output (syslog
// at debug level) can be watched without a system journal: each message becomes one line.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <thread>

namespace vexo_node {

class SyslogCatcher {
 public:
  // Binds a datagram socket at `socketPath`; lines go to `logPath` ("-" is standard error).
  // Not running when the socket cannot be bound.
  SyslogCatcher(const std::string& socketPath, const std::string& logPath);
  ~SyslogCatcher();
  SyslogCatcher(const SyslogCatcher&) = delete;
  SyslogCatcher& operator=(const SyslogCatcher&) = delete;

  [[nodiscard]] bool Running() const { return thread_.joinable(); }

 private:
  void Run();

  int socket_ = -1;
  int stop_ = -1;
  std::FILE* out_ = nullptr;
  bool ownsOut_ = false;
  std::thread thread_;
};

// The text of one syslog datagram: without "<priority>", the time stamp and the tag.
std::string SyslogText(const std::string& datagram);

}  // namespace vexo_node
