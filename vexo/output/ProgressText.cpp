#include "ProgressText.h"

#include <algorithm>

namespace Vexo {

namespace {

constexpr int kNarrowestBar = 10;

int Clamped(int percent) { return std::clamp(percent, 0, 100); }

std::string Figures(int percent, std::chrono::milliseconds left) {
  return std::to_string(Clamped(percent)) + " %  about " + DurationText(left) + " left";
}

}  // namespace

std::string DurationText(std::chrono::milliseconds duration) {
  const long long seconds = std::max<long long>(0, (duration.count() + 500) / 1000);
  if (seconds < 60) return std::to_string(seconds) + " s";
  const long long rest = seconds % 60;
  return std::to_string(seconds / 60) + " min " + (rest < 10 ? "0" : "") + std::to_string(rest) +
         " s";
}

std::string ProgressBar(int percent, std::chrono::milliseconds left, int columns) {
  const std::string figures = Figures(percent, left);
  const int room = columns - 1;
  const int inside = room - static_cast<int>(figures.size()) - 4;  // "[", "]" and two spaces
  if (inside < kNarrowestBar) return figures.substr(0, static_cast<std::size_t>(std::max(room, 0)));
  const int filled = inside * Clamped(percent) / 100;
  return "[" + std::string(static_cast<std::size_t>(filled), '#') +
         std::string(static_cast<std::size_t>(inside - filled), '-') + "]  " + figures;
}

std::string ProgressLine(int percent, std::chrono::milliseconds left) {
  return std::to_string(Clamped(percent)) + " % of the region walked, about " + DurationText(left) +
         " left";
}

}  // namespace Vexo
