// The progress of a programming run as `flash` shows it on standard error: on a terminal a bar
// redrawn in place, otherwise a plain line whenever the per-cent or the phase changes; with
// --verbose the run's diagnostic lines between them; and the notice for someone who tries to
// interrupt it. The per-cent moves with the run's time (its pauses too), the phase says what
// the run does, and the end says how long it took or where it failed.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "flash/RunSchedule.h"
#include "run/RunTracker.h"
#include "system/ToolIo.h"

namespace Vexo {

class RunProgress {
 public:
  // `shown` false (--quiet): nothing is drawn, but the figures are kept.
  RunProgress(ToolIo& io, RunSchedule schedule, bool shown);

  // On the host's thread, from its loop: the run has just been started; it reached `phase`;
  // the unit has answered `packets` program packets; the loop's timer came (the pauses move
  // on); the run ended, completed or failed at `where` ("packet 201 of 725").
  void Started();
  void Phase(int phase);
  void Packets(std::uint32_t packets);
  void Tick();
  void Ended(bool completed, const std::string& where);

  // A diagnostic text of the run (--verbose), from the run's own thread.
  void Diagnostic(std::string_view text);

  [[nodiscard]] int Percent() const { return tracker_.Percent(); }
  // What the bar shows now, for a host that draws several of them: "[###---]  42 %  packet 301
  // of 725, about 23 s left" in `columns`, or the plain line's words; from any thread.
  [[nodiscard]] std::string Bar(int columns);
  [[nodiscard]] std::string Line();
  [[nodiscard]] std::chrono::milliseconds Elapsed() const;
  // From any thread.
  [[nodiscard]] std::string Notice() const;
  [[nodiscard]] std::chrono::milliseconds Left() const { return tracker_.Estimate(io_.now()).left; }

 private:
  // Under the lock.
  void Show();
  [[nodiscard]] std::string State();
  void Draw(const std::string& state, const char* after = "");
  void WriteLine(const std::string& line);

  ToolIo& io_;
  const bool shown_;
  RunTracker tracker_;
  std::string endState_;  // under the lock, once ended

  // One writer of standard error at a time: the loop's thread and, with --verbose, the run's.
  std::mutex mutex_;
  std::size_t drawn_ = 0;  // characters of the bar on the terminal now
  int linePercent_ = -1;   // what the last plain line told
  int linePhase_ = -1;
};

}  // namespace Vexo
