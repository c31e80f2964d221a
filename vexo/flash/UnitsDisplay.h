// What a run of several units writes on standard error as it goes: its notes, a plain line per
// unit at each phase and tenth of its per-cent off a terminal, the run's diagnostic lines with
// -v, and on a terminal a bar a unit, drawn over the last ones. The units' threads and the main
// thread write through it, one line at a time.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/CommandLine.h"
#include "flash/RunProgress.h"
#include "system/ToolIo.h"

namespace Vexo {

class UnitsDisplay {
 public:
  UnitsDisplay(const Invocation& inv, ToolIo& io) : inv_(inv), io_(io) {}

  // "vexo: LINE", unless quiet.
  void Say(const std::string& line);
  // Off a terminal: the unit's progress line, at a change of phase or of the tenth of its
  // per-cent (`toldTenth`, the unit's own, the last tenth told).
  void Plain(const std::string& unit, RunProgress& progress, std::atomic<int>& toldTenth, bool phaseChanged);
  // "debug UNIT: LINE" for each line of `text`.
  void Diagnostic(const std::string& unit, std::string_view text);
  // On a terminal, with --all: a bar for each unit, over the ones drawn last.
  void Bars(const std::vector<std::pair<std::string, RunProgress*>>& units);

 private:
  // Under mutex_: a line goes under the bars, which are drawn anew at the next redraw.
  void ClearBars();

  const Invocation& inv_;
  ToolIo& io_;
  std::mutex mutex_;  // standard error
  std::size_t drawnLines_ = 0;
};

}  // namespace Vexo
