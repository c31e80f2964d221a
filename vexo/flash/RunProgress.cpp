#include "RunProgress.h"

#include "output/ProgressText.h"

namespace Vexo {

RunProgress::RunProgress(ToolIo& io, TimeLeft estimate) : io_(io), estimate_(std::move(estimate)) {}

void RunProgress::Started() {
  startMs_ = io_.now().count();
  Show();
}

void RunProgress::Percent(int percent) {
  if (percent == percent_) return;
  percent_ = percent;
  Show();
}

void RunProgress::Ended(bool completed) {
  if (completed && percent_ != 100) {
    percent_ = 100;
    Show();
  }
  if (io_.errIsTerminal && drawn_ != 0) io_.err << '\n' << std::flush;
  drawn_ = 0;
}

std::chrono::milliseconds RunProgress::Elapsed() const {
  return io_.now() - std::chrono::milliseconds(startMs_.load());
}

std::chrono::milliseconds RunProgress::Left() const {
  if (percent_ >= 100) return std::chrono::milliseconds::zero();
  return estimate_.At(percent_, Elapsed());
}

std::string RunProgress::Notice() const {
  return "vexo: the unit is being programmed and cannot be interrupted now; it ends in about " +
         DurationText(Left()) + ".";
}

void RunProgress::Show() {
  if (!io_.errIsTerminal) {
    io_.err << "vexo: " << ProgressLine(percent_, Left()) << '\n' << std::flush;
    return;
  }
  const std::string bar = ProgressBar(percent_, Left(), io_.errColumns());
  // Over the bar before: a shorter one leaves none of the old characters behind.
  io_.err << '\r' << bar << std::string(drawn_ > bar.size() ? drawn_ - bar.size() : 0, ' ')
          << std::flush;
  drawn_ = bar.size();
}

}  // namespace Vexo
