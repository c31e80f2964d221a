// Shows the library's debugger output in the demo, set apart from the console dialogue: on
// standard error, each line prefixed "[debug] ", and of the progress lines only every 100th.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>

namespace TiloUpdate::demo {

class DebugEcho {
 public:
  void operator()(const std::string& text);

 private:
  std::mutex mutex_;
  std::size_t progressLines_ = 0;
};

}  // namespace TiloUpdate::demo
