#include "TimeLeft.h"

#include <algorithm>

namespace Vexo {

namespace {

using std::chrono::milliseconds;

// The run's own pauses, and an answer: one report out and one back, each at least a 1 ms frame.
constexpr milliseconds kModePauses{2 * 5000};
constexpr milliseconds kAnswer{2};
constexpr milliseconds kExchange = milliseconds{50} + kAnswer;
// Fewer exchanges than this make a measured rate no better than the nominal one.
constexpr std::uint32_t kMeasuredFrom = 20;

}  // namespace

TimeLeft::TimeLeft(const std::vector<bool>& packetAt) : exchangesFrom_(packetAt.size() + 1, 1) {
  // Forwards: what each position costs; the program complete in front of a packet after blank
  // positions belongs to that packet's position.
  std::vector<std::uint32_t> cost(packetAt.size(), 0);
  bool gap = false;
  for (std::size_t i = 0; i < packetAt.size(); ++i) {
    if (packetAt[i]) {
      cost[i] = gap ? 2 : 1;
      gap = false;
    } else {
      gap = true;
    }
  }
  for (std::size_t i = packetAt.size(); i-- > 0;) exchangesFrom_[i] = exchangesFrom_[i + 1] + cost[i];
}

milliseconds TimeLeft::Total() const {
  return kModePauses + 2 * kAnswer + exchangesFrom_.front() * kExchange;
}

std::size_t TimeLeft::PositionAt(int percent) const {
  const std::size_t positions = exchangesFrom_.size() - 1;
  // The run reports the walked positions' per-cent rounded down: at least this many are done.
  return positions * static_cast<std::size_t>(std::clamp(percent, 0, 100)) / 100;
}

milliseconds TimeLeft::At(int percent, milliseconds elapsed) const {
  const std::uint32_t left = exchangesFrom_[PositionAt(percent)];
  const std::uint32_t done = exchangesFrom_.front() - left;
  const milliseconds walking = elapsed - kModePauses - 2 * kAnswer;
  milliseconds each = kExchange;
  if (done >= kMeasuredFrom && walking > milliseconds::zero()) each = walking / done;
  const milliseconds pausesLeft = std::max(milliseconds::zero(), kModePauses + 2 * kAnswer - elapsed);
  return pausesLeft + left * each;
}

}  // namespace Vexo
