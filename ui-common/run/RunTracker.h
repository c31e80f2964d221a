// Where a programming run stands, from what its host is told (its start, each phase, the
// packets the unit answered, its end) and the host's clock: the position a RunSchedule reads,
// and a per-cent shown to a person that never goes back. Told on the host's thread; read from
// any (a notice for someone who asks to stop the run may come from another thread).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "run/RunSchedule.h"

namespace Vexo {

class RunTracker {
 public:
  explicit RunTracker(RunSchedule schedule);

  // The run has just been started.
  void Start(std::chrono::milliseconds now);
  // It reached `phase` (the library's); false when it was there already.
  bool Phase(int phase, std::chrono::milliseconds now);
  // The unit has answered `packets` program packets; false when that was known.
  bool Packets(std::uint32_t packets);
  // It ended: a completed run shows 100, a failed one what it showed last. False when it had
  // ended already.
  bool End(bool completed);

  // The run's time left and the per-cent shown, once the estimate at `now` is taken into it.
  RunEstimate Advance(std::chrono::milliseconds now);
  // The estimate at `now` as it stands, without moving the per-cent shown; once ended, that
  // per-cent and nothing left.
  [[nodiscard]] RunEstimate Estimate(std::chrono::milliseconds now) const;

  [[nodiscard]] int Percent() const { return shownPercent_.load(); }
  [[nodiscard]] bool Ended() const { return ended_.load(); }
  [[nodiscard]] int CurrentPhase() const { return phase_.load(); }
  [[nodiscard]] std::uint32_t PacketsAnswered() const { return packets_.load(); }
  [[nodiscard]] const RunSchedule& Schedule() const { return schedule_; }
  [[nodiscard]] std::chrono::milliseconds Elapsed(std::chrono::milliseconds now) const;

 private:
  [[nodiscard]] RunPosition Position(std::chrono::milliseconds now) const;

  const RunSchedule schedule_;
  std::atomic<long long> startMs_{0};
  std::atomic<int> phase_{0};
  std::atomic<long long> phaseStartMs_{0};
  std::atomic<long long> programmingStartMs_{0};
  std::atomic<std::uint32_t> packets_{0};
  std::atomic<int> shownPercent_{0};  // never goes back
  std::atomic<bool> ended_{false};
};

}  // namespace Vexo
