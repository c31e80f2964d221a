// A stretch of work that the interrupt keys and the usual termination requests must not cut
// short: a firmware update stopped half-way leaves the unit erased or half-written, which is
// worse than no update at all. While a section is open such requests are held; the first one is
// answered once with a notice on standard error; when the section closes they take effect, as
// they would have at once without it. Before and after a section nothing changes.
//
// POSIX: SIGINT, SIGTERM, SIGHUP and SIGQUIT are deferred and SIGTSTP is held, for every thread
// of the process (the handlers are process-wide); a signal that was ignored when the section
// opened stays ignored. At the close the first deferred signal is delivered under the
// disposition it had before the section, so it ends the process as it would have then, through
// the handler that restores the terminal where one is installed; a held stop is then moot.
// Without a deferred signal, a held SIGTSTP stops the process at the close, and the caller goes
// on when the process is continued; a SIGCONT that comes while the stop is held cancels it.
//
// Windows: Ctrl-C, Ctrl-Break and the closing of the console window, through a console control
// handler; see the Windows source for what Windows allows on a close.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace Process {

class UninterruptibleSection {
 public:
  // The notice's text, one line without its line break. Called at most once per section, on an
  // ordinary thread, never inside a signal handler, so it may allocate and read clocks freely.
  using Notice = std::function<std::string()>;

  // One section at a time: a section opened while another one is open belongs to that one
  // (its notice is not used).
  explicit UninterruptibleSection(Notice notice);
  // Closes the section, and so may end or stop the process.
  ~UninterruptibleSection();

  // A termination request held so far: the exit status the process ends with at the close
  // (POSIX: 128 + the signal, as a shell tells it; Windows: STATUS_CONTROL_C_EXIT), and the
  // request's name ("SIGTERM", "Ctrl-C"). Zero and empty when there is none.
  struct HeldRequest {
    long long exitStatus = 0;
    std::string name;
  };
  // Stops holding: from now on requests act at once, as after the close, while what was held
  // until now still takes effect at the close. So a program can tell how it is about to end,
  // and be right: a request that comes while it tells acts at once. Later calls give the same.
  HeldRequest Release();

  UninterruptibleSection(const UninterruptibleSection&) = delete;
  UninterruptibleSection& operator=(const UninterruptibleSection&) = delete;
  UninterruptibleSection(UninterruptibleSection&&) = delete;
  UninterruptibleSection& operator=(UninterruptibleSection&&) = delete;

 private:
  class Open;
  std::unique_ptr<Open> open_;  // none for a section inside another
};

}  // namespace Process
