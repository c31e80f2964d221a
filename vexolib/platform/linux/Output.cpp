// The debugger output channel and the message box of a Linux process: syslog at debug level
// (journalctl -f shows the programming run as it goes) and standard error.
#include <syslog.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "../Platform.h"

namespace VexoLib::platform {

void WriteDebugText(const char* text) {
  if (text == nullptr) return;
  // One syslog record per line: the texts carry their own line feeds, and an empty line says
  // nothing in a journal.
  std::string_view rest(text);
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    const auto line = rest.substr(0, end);
    if (!line.empty()) {
      const std::string copy(line);
      syslog(LOG_USER | LOG_DEBUG, "%s", copy.c_str());
    }
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
}

void ShowMessageBox(const std::string& text) {
  const std::string line = text + "\n";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace VexoLib::platform
