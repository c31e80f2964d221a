// The progress of a programming run as `flash` shows it on standard error: on a terminal a bar
// redrawn in place, otherwise a plain line whenever the per-cent changes; and the notice for
// someone who tries to interrupt it.
#pragma once

#include <atomic>
#include <chrono>
#include <string>

#include "flash/TimeLeft.h"
#include "system/ToolIo.h"

namespace Vexo {

class RunProgress {
 public:
  RunProgress(ToolIo& io, TimeLeft estimate);

  // The run has just been started.
  void Started();
  // The run reported `percent`; from the host's thread.
  void Percent(int percent);
  // The run ended; a completed run's bar shows 100 %.
  void Ended(bool completed);

  [[nodiscard]] int LastPercent() const { return percent_.load(); }
  [[nodiscard]] std::chrono::milliseconds Elapsed() const;
  // From any thread.
  [[nodiscard]] std::string Notice() const;

 private:
  void Show();
  [[nodiscard]] std::chrono::milliseconds Left() const;

  ToolIo& io_;
  const TimeLeft estimate_;
  std::atomic<long long> startMs_{0};
  std::atomic<int> percent_{0};
  std::size_t drawn_ = 0;  // characters of the bar on the terminal now
};

}  // namespace Vexo
