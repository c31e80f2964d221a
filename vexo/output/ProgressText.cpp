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
  std::string text = std::to_string(seconds / 60);
  text += rest < 10 ? " min 0" : " min ";
  text += std::to_string(rest);
  text += " s";
  return text;
}

std::string ProgressBar(int percent, std::chrono::milliseconds left, int columns) {
  const std::string figures = Figures(percent, left);
  const int room = columns - 1;
  const int inside = room - static_cast<int>(figures.size()) - 4;  // "[", "]" and two spaces
  if (inside < kNarrowestBar) return figures.substr(0, static_cast<std::size_t>(std::max(room, 0)));
  const auto filled = static_cast<std::size_t>(inside * Clamped(percent) / 100);
  std::string bar(static_cast<std::size_t>(inside) + 2, '-');
  bar.front() = '[';
  bar.replace(1, filled, filled, '#');
  bar.back() = ']';
  bar.append("  ").append(figures);
  return bar;
}

std::string ProgressLine(int percent, std::chrono::milliseconds left) {
  return std::to_string(Clamped(percent)) + " % of the region walked, about " + DurationText(left) +
         " left";
}

}  // namespace Vexo
