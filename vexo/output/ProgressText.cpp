#include "ProgressText.h"

#include <algorithm>

namespace Vexo {

namespace {

constexpr int kNarrowestBar = 10;
constexpr int kWidestBar = 24;
constexpr int kNarrowestFigures = 20;  // "  42 %  " and the start of the state

int Clamped(int percent) { return std::clamp(percent, 0, 100); }

}  // namespace

std::string PhaseText(int phase, std::uint32_t packet, std::uint32_t packets) {
  switch (phase) {
    case 1:
      return "update request (5 s pause)";
    case 2:
      return "erasing the unit";
    case 3:
      return "erased (5 s pause)";
    case 4:
      return "packet " + std::to_string(packet) + " of " + std::to_string(packets);
    case 5:
      return "closing";
    default:
      return "starting";
  }
}

std::string ProgressBar(int percent, const std::string& state, int columns) {
  const std::string figures = std::to_string(Clamped(percent)) + " %  " + state;
  const int room = std::max(columns - 1, 0);
  // The bar keeps its width whatever the text says; a narrow terminal gets a narrower one, and
  // none at all when even that leaves too little room for the figures.
  const int inside = std::clamp(room - 55, kNarrowestBar, kWidestBar);
  if (room < inside + 2 + kNarrowestFigures) return figures.substr(0, static_cast<std::size_t>(room));
  const auto filled = static_cast<std::size_t>(inside * Clamped(percent) / 100);
  std::string bar(static_cast<std::size_t>(inside) + 2, '-');
  bar.front() = '[';
  bar.replace(1, filled, filled, '#');
  bar.back() = ']';
  bar.append("  ").append(figures);
  return bar.substr(0, static_cast<std::size_t>(room));
}

std::string ProgressLine(int percent, const std::string& state) {
  return std::to_string(Clamped(percent)) + " % " + state;
}

}  // namespace Vexo
