/*
 * Passes the run's events to a tracker and renders its state as a terminal bar, plain lines or
 * text for a host. Events that change nothing in the tracker draw nothing. One mutex guards the
 * output and the record of what was last drawn. The private helpers expect it to be held and must
 * not call the public methods that lock it, as it is not recursive.
 */
#include "RunProgress.h"

#include <algorithm>

#include "output/ProgressText.h"

namespace Vexo {

RunProgress::RunProgress(ToolIo& io, RunSchedule schedule, bool shown)
    : io_(io), shown_(shown), tracker_(std::move(schedule)) {}

void RunProgress::Started() {
  tracker_.Start(io_.now());
  const std::lock_guard lock(mutex_);
  Show();
}

void RunProgress::Phase(int phase) {
  if (!tracker_.Phase(phase, io_.now())) return;
  const std::lock_guard lock(mutex_);
  Show();
}

void RunProgress::Packets(std::uint32_t packets) {
  if (!tracker_.Packets(packets)) return;
  const std::lock_guard lock(mutex_);
  Show();
}

void RunProgress::Tick() {
  const std::lock_guard lock(mutex_);
  Show();
}

void RunProgress::Ended(bool completed, const std::string& where) {
  const std::lock_guard lock(mutex_);
  if (!tracker_.End(completed)) return;
  const std::string state = completed ? "done in " + DurationText(Elapsed()) : "failed at " + where;
  // Kept even when nothing is shown, because State() hands it to Bar() and Line() after the end.
  endState_ = state;
  if (!shown_) return;
  if (io_.errIsTerminal) {
    Draw(state, "\n");
    // The line break leaves the final bar standing, so a later diagnostic has nothing to wipe.
    drawn_ = 0;
  } else {
    WriteLine(ProgressLine(tracker_.Percent(), state));
  }
}

void RunProgress::Diagnostic(std::string_view text) {
  const std::lock_guard lock(mutex_);
  std::string lines;
  std::size_t begin = 0;
  while (begin < text.size()) {
    // Without a further line break find gives npos, which min cuts to the text's size. "a\n\nb"
    // yields two debug lines, the empty one being skipped.
    const std::size_t end = std::min(text.find('\n', begin), text.size());
    const std::string_view line = text.substr(begin, end - begin);
    begin = end + 1;
    if (line.empty()) continue;
    // Over the bar, which is drawn again under the line.
    if (io_.errIsTerminal && drawn_ != 0) lines.append("\r").append(drawn_, ' ').append("\r");
    drawn_ = 0;
    lines.append("debug: ").append(line).append("\n");
  }
  io_.err << lines << std::flush;
  if (!tracker_.Ended()) Show();
}

std::chrono::milliseconds RunProgress::Elapsed() const { return tracker_.Elapsed(io_.now()); }

std::string RunProgress::Notice() const {
  return "vexo: the unit is being programmed and cannot be interrupted now; it ends in about " +
         DurationText(Left()) + ".";
}

std::string RunProgress::State() {
  if (tracker_.Ended()) return endState_;
  const RunEstimate estimate = tracker_.Advance(io_.now());
  const std::uint32_t packets = tracker_.Schedule().Packets();
  // The packet in work is the one after those answered. With 725 of 725 answered the cap keeps it
  // at 725 instead of 726.
  const std::uint32_t packet = std::min(tracker_.PacketsAnswered() + 1, packets);
  return PhaseText(tracker_.CurrentPhase(), packet, packets) + ", about " + DurationText(estimate.left) + " left";
}

std::string RunProgress::Bar(int columns) {
  const std::lock_guard lock(mutex_);
  // State() comes first because it advances the tracker to the present time; the per-cent is read
  // after that.
  const std::string state = State();
  return ProgressBar(tracker_.Percent(), state, columns);
}

std::string RunProgress::Line() {
  const std::lock_guard lock(mutex_);
  const std::string state = State();
  return ProgressLine(tracker_.Percent(), state);
}

void RunProgress::Show() {
  // Once the run has ended, a late tick must not draw over or below the final state.
  if (!shown_ || tracker_.Ended()) return;
  const int phase = tracker_.CurrentPhase();
  const std::string state = State();
  if (io_.errIsTerminal) {
    Draw(state);
    return;
  }
  const int percent = tracker_.Percent();
  // Ticks come far more often than the figures change, so a plain line is written just when the
  // per-cent or the phase differs from the last one.
  if (percent == linePercent_ && phase == linePhase_) return;
  linePercent_ = percent;
  linePhase_ = phase;
  WriteLine(ProgressLine(percent, state));
}

// Each line in one write: standard error is unbuffered, and a line written in pieces costs a
// system call a piece and can be torn by another writer.
void RunProgress::WriteLine(const std::string& line) {
  io_.err << ("vexo: " + line + "\n") << std::flush;
}

void RunProgress::Draw(const std::string& state, const char* after) {
  const std::string bar = ProgressBar(tracker_.Percent(), state, io_.errColumns());
  // Over the bar before: a shorter one leaves none of the old characters behind.
  std::string text = "\r" + bar;
  // Spaces cover the rest of a longer bar: after 60 characters, a bar of 52 gets 8 spaces. The new
  // bar's size is then kept without this padding.
  text.append(drawn_ > bar.size() ? drawn_ - bar.size() : 0, ' ').append(after);
  io_.err << text << std::flush;
  drawn_ = bar.size();
}

}  // namespace Vexo
