/*
 * Writes the progress of several units to standard error, holding one mutex for each write so that
 * threads do not mix their lines. Bars leaves the cursor below the block it drew and keeps the
 * block's height in drawnLines_; Say and Diagnostic erase the block before they write, and the
 * next Bars draws it again below their text. Plain works only where Bars does not draw, so it has
 * nothing to erase.
 */
#include "UnitsDisplay.h"

#include <algorithm>

#include "flash/UnitsSummary.h"

namespace Vexo {

void UnitsDisplay::Say(const std::string& line) {
  if (inv_.quiet) return;
  const std::lock_guard lock(mutex_);
  ClearBars();
  io_.err << "vexo: " << line << '\n' << std::flush;
}

void UnitsDisplay::Plain(const std::string& unit, RunProgress& progress, std::atomic<int>& toldTenth,
                         bool phaseChanged) {
  if (inv_.quiet || io_.errIsTerminal) return;
  const std::string line = progress.Line();
  const int tenth = progress.Percent() / 10;
  // A change of phase skips the exchange, so the store below is what records the tenth then. After
  // 42 % (tenth 4), 47 % in the same phase writes nothing.
  if (!phaseChanged && toldTenth.exchange(tenth) == tenth) return;
  toldTenth = tenth;
  const std::lock_guard lock(mutex_);
  io_.err << "vexo: " << unit << ": " << line << '\n' << std::flush;
}

void UnitsDisplay::Diagnostic(const std::string& unit, std::string_view text) {
  const std::lock_guard lock(mutex_);
  ClearBars();
  std::size_t begin = 0;
  while (begin < text.size()) {
    // A last line without '\n' gives npos, cut here to the size so that it is still written; empty
    // lines are dropped.
    const std::size_t end = std::min(text.find('\n', begin), text.size());
    if (end > begin) io_.err << "debug " << unit << ": " << text.substr(begin, end - begin) << '\n';
    begin = end + 1;
  }
  io_.err << std::flush;
}

void UnitsDisplay::Bars(const std::vector<std::pair<std::string, RunProgress*>>& units) {
  if (inv_.quiet || !io_.errIsTerminal || inv_.each) return;
  const std::lock_guard lock(mutex_);
  std::size_t width = 0;
  for (const auto& unit : units) width = std::max(width, unit.first.size());
  const int columns = io_.errColumns();
  if (drawnLines_ != 0) io_.err << "\x1b[" << drawnLines_ << 'A';
  for (const auto& [name, progress] : units) {
    const int room = std::max(columns - static_cast<int>(width) - 2, 0);
    io_.err << '\r' << Padded(name, width) << "  " << progress->Bar(room) << "\x1b[K\n";
  }
  io_.err << std::flush;
  drawnLines_ = units.size();
}

void UnitsDisplay::ClearBars() {
  if (drawnLines_ == 0) return;
  io_.err << "\x1b[" << drawnLines_ << "A\r\x1b[J";
  drawnLines_ = 0;
}

}  // namespace Vexo
