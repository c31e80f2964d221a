#include "RunSchedule.h"

#include <algorithm>

namespace Vexo {

namespace {

using std::chrono::milliseconds;

// The phases of the library's events (<vexolib/DeviceEvents.h>).
constexpr int kUpdateRequest = 1;
constexpr int kErase = 2;
constexpr int kErasePause = 3;
constexpr int kProgramming = 4;
constexpr int kClosing = 5;

// An answer: one report out and one back, each at least a 1 ms frame; a mode pause; an
// exchange of the walk with its pause.
constexpr milliseconds kAnswer{2};
constexpr milliseconds kModePause{5000};
constexpr milliseconds kNominalExchange = milliseconds{50} + kAnswer;
// Fewer exchanges than this make a measured pace no better than the nominal one.
constexpr std::uint32_t kMeasuredFrom = 60;

milliseconds Remaining(milliseconds length, milliseconds done) {
  return std::max(milliseconds::zero(), length - done);
}

}  // namespace

RunSchedule::RunSchedule(const std::vector<bool>& packetAt) : exchangesUpTo_(1, 0) {
  std::uint32_t exchanges = 0;
  bool gap = false;
  for (const bool packet : packetAt) {
    if (!packet) {
      gap = true;
      continue;
    }
    exchanges += gap ? 2 : 1;
    gap = false;
    exchangesUpTo_.push_back(exchanges);
  }
  walkExchanges_ = exchanges + 1;
}

milliseconds RunSchedule::Total() const {
  return 2 * (kModePause + kAnswer) + walkExchanges_ * kNominalExchange;
}

RunEstimate RunSchedule::At(const RunPosition& at) const {
  const std::uint32_t packets = std::min<std::uint32_t>(at.packets, Packets());
  const std::uint32_t done = exchangesUpTo_[packets];
  milliseconds each = kNominalExchange;
  if (at.phase >= kProgramming && done >= kMeasuredFrom) each = at.programming / done;

  // The run's time in this pace, and how much of it lies behind.
  const milliseconds request = kModePause + kAnswer;
  const milliseconds erase = kAnswer + kModePause;
  const milliseconds walk = walkExchanges_ * each;
  const milliseconds total = request + erase + walk;
  milliseconds behind{0};
  milliseconds left = total;
  switch (at.phase) {
    case kUpdateRequest:
      behind = std::min(at.inPhase, request);
      left = Remaining(request, at.inPhase) + erase + walk;
      break;
    case kErase:
      behind = request + std::min(at.inPhase, kAnswer);
      left = Remaining(kAnswer, at.inPhase) + kModePause + walk;
      break;
    case kErasePause:
      behind = request + kAnswer + std::min(at.inPhase, kModePause);
      left = Remaining(kModePause, at.inPhase) + walk;
      break;
    case kProgramming:
      behind = request + erase + done * each;
      left = (walkExchanges_ - done) * each;
      break;
    case kClosing:
      behind = total - Remaining(each, at.inPhase);
      left = Remaining(each, at.inPhase);
      break;
    default:
      break;
  }
  RunEstimate estimate;
  estimate.left = left;
  estimate.percent = total.count() > 0 ? static_cast<int>(behind * 100 / total) : 0;
  estimate.percent = std::clamp(estimate.percent, 0, 99);  // 100 is the end's, not an estimate's
  return estimate;
}

}  // namespace Vexo
