/*
 * Splits text into lines under a lock and writes them, prefixed, to standard error. Lines starting
 * with 0x are thinned by a count that runs on across calls.
 */
#include "DebugEcho.h"

#include <iostream>
#include <sstream>

namespace TiloUpdate::demo {

namespace {
constexpr std::size_t kProgressShown = 100;  // every 100th progress line
}  // namespace

void DebugEcho::operator()(const std::string& text) {
  std::lock_guard lock(mutex_);
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    if (line.rfind("0x", 0) == 0) {
      const std::size_t n = progressLines_++;
      if (n == 0) std::cerr << "[debug] (one line per packet position; every 100th shown)\n";
      // Counts 0, 100 and 200 pass, so the first such line is shown.
      if (n % kProgressShown != 0) continue;
    }
    std::cerr << "[debug] " << line << '\n';
  }
  std::cerr << std::flush;
}

}  // namespace TiloUpdate::demo
