// Ctrl-C and Ctrl-Break through a console control handler, which Windows calls on a thread of
// its own for each event: the call is made there.
#include <windows.h>

#include <mutex>

#include "CtrlC.h"

namespace Vexo {

namespace {

std::mutex gMutex;
const std::function<void()>* gInterrupted = nullptr;

BOOL WINAPI OnControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  const std::lock_guard lock(gMutex);
  if (gInterrupted == nullptr) return FALSE;  // the watch is going: the next handler acts
  (*gInterrupted)();
  return TRUE;
}

}  // namespace

class CtrlCWatch::Watching {
 public:
  explicit Watching(std::function<void()> interrupted) : interrupted_(std::move(interrupted)) {
    {
      const std::lock_guard lock(gMutex);
      gInterrupted = &interrupted_;
    }
    SetConsoleCtrlHandler(OnControl, TRUE);
  }

  ~Watching() {
    SetConsoleCtrlHandler(OnControl, FALSE);
    // A handler under way holds the lock until its call has returned.
    const std::lock_guard lock(gMutex);
    gInterrupted = nullptr;
  }

  Watching(const Watching&) = delete;
  Watching& operator=(const Watching&) = delete;
  Watching(Watching&&) = delete;
  Watching& operator=(Watching&&) = delete;

 private:
  std::function<void()> interrupted_;
};

CtrlCWatch::CtrlCWatch(std::function<void()> interrupted)
    : watching_(std::make_unique<Watching>(std::move(interrupted))) {}

CtrlCWatch::~CtrlCWatch() = default;

}  // namespace Vexo
