// What the emulated node records of a run: every report written to it, with the milliseconds
// since the node started, and the unit's flash at the end.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Report.h"

namespace vexo_node {

class RunRecord {
 public:
  // No file: nothing is recorded.
  explicit RunRecord(const std::string& framesPath);

  // One line, "<ms> <130 hex digits>", flushed at once so that it can be followed live.
  void Frame(const VexoLib::emulator::Report& report);

  static bool WriteFlash(const std::string& path, const std::vector<std::uint8_t>& flash);

 private:
  struct Close {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Close> frames_;
  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace vexo_node
