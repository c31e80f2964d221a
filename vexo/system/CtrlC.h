// Ctrl-C (and on Windows Ctrl-Break) turned into a call on an ordinary thread, for as long as a
// watch exists: `monitor` ends its message loop with it, `flash` ends before its run with it.
// Other termination requests keep their usual effect, and so does a Ctrl-C that the process
// was started to ignore (POSIX: SIGINT ignored, as for a background job of a script). While the unit is programmed `flash`
// holds interruptions with the updater's section instead; a watch must be gone by then.
#pragma once

#include <functional>
#include <memory>

namespace Vexo {

class CtrlCWatch {
 public:
  // `interrupted` runs once per Ctrl-C, never inside a signal handler, and not on the thread
  // that made the watch. One watch at a time.
  explicit CtrlCWatch(std::function<void()> interrupted);
  // Puts back what Ctrl-C did before; returns once `interrupted` is not running.
  ~CtrlCWatch();
  CtrlCWatch(const CtrlCWatch&) = delete;
  CtrlCWatch& operator=(const CtrlCWatch&) = delete;
  CtrlCWatch(CtrlCWatch&&) = delete;
  CtrlCWatch& operator=(CtrlCWatch&&) = delete;

 private:
  class Watching;
  std::unique_ptr<Watching> watching_;
};

}  // namespace Vexo
