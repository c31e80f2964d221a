// How long a programming run still takes, from the per-cent it has reported and the packet
// walk of its image: the run pauses 5 s after its update request and again after the erase,
// then 50 ms after each program packet and each program-complete command (one before every
// packet that follows blank positions, one at the end), while blank positions cost nothing.
// The per-cent counts positions, so it alone would misjudge an image with blank stretches.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

namespace Vexo {

class TimeLeft {
 public:
  // `packetAt`: one entry per packet position, true where the run sends a packet.
  explicit TimeLeft(const std::vector<bool>& packetAt);

  // The whole run, before it starts.
  [[nodiscard]] std::chrono::milliseconds Total() const;
  // What is left once the run has reported `percent`, `elapsed` after it started. Exchanges
  // take their measured time once enough of them have been made, else what the pauses give.
  [[nodiscard]] std::chrono::milliseconds At(int percent, std::chrono::milliseconds elapsed) const;

 private:
  [[nodiscard]] std::size_t PositionAt(int percent) const;

  // Exchanges still to come from each position on (the last entry: after the walk), the
  // closing program complete included.
  std::vector<std::uint32_t> exchangesFrom_;
};

}  // namespace Vexo
