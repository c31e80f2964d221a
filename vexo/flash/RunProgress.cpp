#include "RunProgress.h"

#include <algorithm>

#include "output/ProgressText.h"

namespace Vexo {

namespace {
constexpr int kProgramming = 4;
}  // namespace

RunProgress::RunProgress(ToolIo& io, RunSchedule schedule, bool shown)
    : io_(io), schedule_(std::move(schedule)), shown_(shown) {}

void RunProgress::Started() {
  startMs_ = NowMs();
  phaseStartMs_ = startMs_.load();
  const std::lock_guard lock(mutex_);
  Show();
}

void RunProgress::Phase(int phase) {
  if (phase == phase_) return;
  phase_ = phase;
  phaseStartMs_ = NowMs();
  if (phase == kProgramming) programmingStartMs_ = phaseStartMs_.load();
  const std::lock_guard lock(mutex_);
  Show();
}

void RunProgress::Packets(std::uint32_t packets) {
  if (packets == packets_) return;
  packets_ = packets;
  const std::lock_guard lock(mutex_);
  Show();
}

void RunProgress::Tick() {
  const std::lock_guard lock(mutex_);
  Show();
}

void RunProgress::Ended(bool completed, const std::string& where) {
  const std::lock_guard lock(mutex_);
  if (ended_.exchange(true)) return;
  if (completed) shownPercent_ = 100;
  const std::string state = completed ? "done in " + DurationText(Elapsed()) : "failed at " + where;
  endState_ = state;
  if (!shown_) return;
  if (io_.errIsTerminal) {
    Draw(state);
    io_.err << '\n' << std::flush;
    drawn_ = 0;
  } else {
    io_.err << "vexo: " << ProgressLine(shownPercent_, state) << '\n' << std::flush;
  }
}

void RunProgress::Diagnostic(std::string_view text) {
  const std::lock_guard lock(mutex_);
  std::size_t begin = 0;
  while (begin < text.size()) {
    const std::size_t end = std::min(text.find('\n', begin), text.size());
    const std::string_view line = text.substr(begin, end - begin);
    begin = end + 1;
    if (line.empty()) continue;
    // Over the bar, which is drawn again under the line.
    if (io_.errIsTerminal && drawn_ != 0) io_.err << '\r' << std::string(drawn_, ' ') << '\r';
    drawn_ = 0;
    io_.err << "debug: " << line << '\n';
  }
  io_.err << std::flush;
  if (!ended_) Show();
}

std::chrono::milliseconds RunProgress::Elapsed() const {
  return std::chrono::milliseconds(NowMs() - startMs_.load());
}

RunPosition RunProgress::Position() const {
  const long long now = NowMs();
  RunPosition at;
  at.phase = phase_;
  at.inPhase = std::chrono::milliseconds(now - phaseStartMs_.load());
  at.packets = packets_;
  at.programming = std::chrono::milliseconds(now - programmingStartMs_.load());
  return at;
}

RunEstimate RunProgress::Estimate() const {
  if (ended_) return {shownPercent_, std::chrono::milliseconds::zero()};
  return schedule_.At(Position());
}

std::string RunProgress::Notice() const {
  return "vexo: the unit is being programmed and cannot be interrupted now; it ends in about " +
         DurationText(Estimate().left) + ".";
}

std::string RunProgress::State() {
  if (ended_) return endState_;
  const RunEstimate estimate = Estimate();
  shownPercent_ = std::max(shownPercent_.load(), estimate.percent);
  const std::uint32_t packet = std::min(packets_.load() + 1, schedule_.Packets());
  return PhaseText(phase_, packet, schedule_.Packets()) + ", about " + DurationText(estimate.left) + " left";
}

std::string RunProgress::Bar(int columns) {
  const std::lock_guard lock(mutex_);
  const std::string state = State();
  return ProgressBar(shownPercent_, state, columns);
}

std::string RunProgress::Line() {
  const std::lock_guard lock(mutex_);
  const std::string state = State();
  return ProgressLine(shownPercent_, state);
}

void RunProgress::Show() {
  if (!shown_ || ended_) return;
  const int phase = phase_;
  const std::string state = State();
  if (io_.errIsTerminal) {
    Draw(state);
    return;
  }
  if (shownPercent_ == linePercent_ && phase == linePhase_) return;
  linePercent_ = shownPercent_;
  linePhase_ = phase;
  io_.err << "vexo: " << ProgressLine(shownPercent_, state) << '\n' << std::flush;
}

void RunProgress::Draw(const std::string& state) {
  const std::string bar = ProgressBar(shownPercent_, state, io_.errColumns());
  // Over the bar before: a shorter one leaves none of the old characters behind.
  io_.err << '\r' << bar << std::string(drawn_ > bar.size() ? drawn_ - bar.size() : 0, ' ')
          << std::flush;
  drawn_ = bar.size();
}

}  // namespace Vexo
