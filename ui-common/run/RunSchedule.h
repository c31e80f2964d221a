// What a programming run takes, from its image: a 5 s pause after the update request and again
// after the erase, then 50 ms after each program packet and each program complete (one in
// front of every packet that follows blank positions, one at the end); blank positions cost
// nothing. From where the run stands (its phase, the packets answered, the time) it tells a
// per-cent that moves evenly with the run's time and the time left, the pauses included.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

namespace Vexo {

// Where a run stands, as its events told it.
struct RunPosition {
  int phase = 0;                             // 0 before the first phase, then the library's
  std::chrono::milliseconds inPhase{0};      // time since the phase began
  std::uint32_t packets = 0;                 // program packets answered
  std::chrono::milliseconds programming{0};  // time since the programming phase began
};

struct RunEstimate {
  int percent = 0;  // of the whole run's time
  std::chrono::milliseconds left{0};
};

class RunSchedule {
 public:
  // `packetAt`: one entry per packet position, true where the run sends a packet.
  explicit RunSchedule(const std::vector<bool>& packetAt);

  // The whole run, before it starts.
  [[nodiscard]] std::chrono::milliseconds Total() const;
  [[nodiscard]] std::uint32_t Packets() const { return static_cast<std::uint32_t>(exchangesUpTo_.size() - 1); }
  // Exchanges take their measured time once enough of them have been made, else the nominal.
  [[nodiscard]] RunEstimate At(const RunPosition& at) const;

 private:
  // Exchanges of the walk up to and with packet k (program completes in front included), and
  // those of the whole walk, the closing program complete included.
  std::vector<std::uint32_t> exchangesUpTo_;
  std::uint32_t walkExchanges_ = 1;
};

}  // namespace Vexo
