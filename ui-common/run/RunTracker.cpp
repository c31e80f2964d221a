/*
 * Records a run's progress in atomics and turns it into estimates through the schedule. Start,
 * Phase and Packets store what the host reports; Position combines those values with the current
 * time for Estimate. Advance also raises the shown per-cent, which End settles.
 */
#include "RunTracker.h"

#include <algorithm>

namespace Vexo {

namespace {
constexpr int kProgramming = 4;  // the library's phase of the program packets
}  // namespace

RunTracker::RunTracker(RunSchedule schedule) : schedule_(std::move(schedule)) {}

void RunTracker::Start(std::chrono::milliseconds now) {
  startMs_ = now.count();
  phaseStartMs_ = now.count();
}

bool RunTracker::Phase(int phase, std::chrono::milliseconds now) {
  // A repeated phase leaves before the clock is touched, so its time keeps counting from the first
  // report.
  if (phase == phase_) return false;
  phase_ = phase;
  phaseStartMs_ = now.count();
  if (phase == kProgramming) programmingStartMs_ = now.count();
  return true;
}

bool RunTracker::Packets(std::uint32_t packets) {
  if (packets == packets_) return false;
  packets_ = packets;
  return true;
}

bool RunTracker::End(bool completed) {
  // The exchange gives true to one caller only, so a later End can't turn a failed run's per-cent
  // into 100.
  if (ended_.exchange(true)) return false;
  if (completed) shownPercent_ = 100;
  return true;
}

RunEstimate RunTracker::Advance(std::chrono::milliseconds now) {
  RunEstimate estimate = Estimate(now);
  if (ended_) return estimate;
  // An estimate can drop when the measured pace replaces the nominal one: after 40 was shown, 35
  // still shows 40.
  shownPercent_ = std::max(shownPercent_.load(), estimate.percent);
  estimate.percent = shownPercent_;
  return estimate;
}

RunEstimate RunTracker::Estimate(std::chrono::milliseconds now) const {
  if (ended_) return {shownPercent_, std::chrono::milliseconds::zero()};
  return schedule_.At(Position(now));
}

std::chrono::milliseconds RunTracker::Elapsed(std::chrono::milliseconds now) const {
  return std::chrono::milliseconds(now.count() - startMs_.load());
}

RunPosition RunTracker::Position(std::chrono::milliseconds now) const {
  RunPosition at;
  at.phase = phase_;
  at.inPhase = std::chrono::milliseconds(now.count() - phaseStartMs_.load());
  at.packets = packets_;
  at.programming = std::chrono::milliseconds(now.count() - programmingStartMs_.load());
  return at;
}

}  // namespace Vexo
